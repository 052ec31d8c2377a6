/*
 * Checks that a tear-off drag region, held down in a frameless host, reports each time the pointer
 * leaves and re-enters the host window, and reports where a drag released outside was dropped. A
 * drop inside the host reports nothing.
 */
#include "ZunoTearOffDragRegion.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ZunoTearOffDragRegion, ReportsLeavingReenteringAndTheDropOutside)
{
    QWidget host;
    host.setWindowFlags(Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *region = new ZunoTearOffDragRegion;
    region->setFixedSize(40, 40);
    layout->addWidget(region);
    host.setGeometry(100, 100, 200, 150);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, zunoTestMs(kWindowWait)));

    QStringList events;
    region->onTearOffStateChanged = [&](bool outside) { events << (outside ? "outside" : "inside"); };
    region->onTearOffDropped = [&](const QPoint &point) {
        events << QStringLiteral("dropped %1,%2").arg(point.x()).arg(point.y());
    };

    // Straight to the region, as the pointer grab after a press delivers them, also outside the window.
    QWidget *window = region;
    // With no layout margins, the 40 px region sits at the host's top-left corner (100, 100), so
    // global points convert through the region.
    const auto at = [&](QPoint global) { return region->mapFromGlobal(global); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(QPoint(110, 110)));
    // 6 px from the press, under the 8 px threshold.
    QTest::mouseMove(window, at(QPoint(116, 110))); // under 8 px
    // The host ends at x 300, so 303 lies within the margin and counts as inside; 305 is beyond it
    // and reports outside.
    QTest::mouseMove(window, at(QPoint(303, 110))); // past the right edge, within the 4 px margin
    EXPECT_TRUE(events.isEmpty());
    QTest::mouseMove(window, at(QPoint(305, 110)));
    // (250, 200) is back inside the host (y 100–249), and (250, 400) is outside again.
    QTest::mouseMove(window, at(QPoint(250, 200)));
    QTest::mouseMove(window, at(QPoint(250, 400)));
    // The release outside reports inside before the dropped point.
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(QPoint(250, 420)));
    EXPECT_EQ(events, (QStringList { "outside", "inside", "outside", "inside", "dropped 250,420" }));

    // A drop inside the host reports nothing more.
    events.clear();
    // The pointer never leaves the host, so neither a state change nor a drop is reported.
    QTest::mousePress(window, Qt::LeftButton, {}, at(QPoint(110, 110)));
    QTest::mouseMove(window, at(QPoint(200, 200)));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(QPoint(200, 200)));
    EXPECT_TRUE(events.isEmpty());
}
