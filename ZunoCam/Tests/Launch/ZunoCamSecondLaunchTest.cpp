// Starts the studio twice on a private session bus and the test session's X display: the second
// start must hand over to the first (whose window comes to the front and takes the focus) and exit 0.

#include "ZunoCamXDisplay.h"
#include "ZunoPrivateBus.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kServiceName[] = "com.quarnwell.ZunoCam";

qsizetype indexIn(const std::vector<xcb_window_t> &stack, xcb_window_t window)
{
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (stack[i] == window)
            return qsizetype(i);
    }
    return -1;
}

} // namespace

TEST(ZunoCamSecondLaunch, BringsTheFirstWindowForwardAndExitsZero)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test session starts Xvfb)";
    const QString studio = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZunoCam"));
    ASSERT_TRUE(QFileInfo(studio).isExecutable()) << qPrintable(studio);
    XDisplay display;
    ASSERT_TRUE(display.ok());
    // A private session bus for the two starts, so that no other test or studio shares the name.
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    QDBusConnection connection = bus.connect();
    ASSERT_TRUE(connection.isConnected());

    ZunoTestHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(studio, {});
    ASSERT_TRUE(first.waitForStarted(zunoTestMs(10000)));
    auto stopFirst = std::unique_ptr<QProcess, void (*)(QProcess *)>(&first, [](QProcess *p) {
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
        p->waitForFinished(2000);
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return connection.interface()->isServiceRegistered(QString::fromLatin1(kServiceName)).value();
        },
        zunoTestMs(15000)))
        << "the first start never owned " << kServiceName;
    xcb_window_t studioWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (studioWindow = display.windowOf(first.processId())) != XCB_WINDOW_NONE; },
        zunoTestMs(15000)))
        << "the first start never mapped its window";
    // Let the first start's own bring-forward after launch pass before covering it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.focus() == studioWindow; }, zunoTestMs(kWindowWait)));

    // The first start may ask for the focus once more while it settles (Qt holds an activation back until
    // the window is exposed): cover again until the cover keeps the focus for a moment.
    const xcb_window_t cover = display.coverAndTakeFocus();
    for (int i = 0; i < 20 && QTest::qWaitFor([&] { return display.focus() != cover; }, zunoTestMs(500)); ++i)
        display.takeFocus(cover);
    ASSERT_EQ(display.focus(), cover);
    ASSERT_GT(indexIn(display.stack(), cover), indexIn(display.stack(), studioWindow));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(studio, {});
    ASSERT_TRUE(second.waitForFinished(zunoTestMs(20000))) << "the second start did not exit";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return display.focus() == studioWindow; }, zunoTestMs(10000)))
        << "the first window did not take the focus";
    const auto stack = display.stack();
    EXPECT_GT(indexIn(stack, studioWindow), indexIn(stack, cover));
    EXPECT_EQ(first.state(), QProcess::Running);
    // Still the one owner: the second start left the name alone.
    const auto owner = connection.interface()->servicePid(QString::fromLatin1(kServiceName));
    EXPECT_EQ(qint64(owner.value()), first.processId());
}
