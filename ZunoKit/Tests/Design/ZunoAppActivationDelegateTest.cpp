/*
 * Tests the activation delegate in five areas: its launch log line, the delayed bring-forward of
 * the studio window after launch, restoring a minimised normal window, leaving panels and hidden
 * windows alone, and reopen handling. Each window test builds windows with shownWindow and first
 * moves the focus elsewhere with waitUntil. After that, a later focus change can only come from
 * the delegate. ReopenCounter counts the reopen notification while it is in scope, so a test can
 * check whether the delegate asked the application to reopen its window.
 */
#include "ZunoAppActivationDelegate.h"
#include "ZunoAppLogger.h"
#include "ZunoNotificationCenter.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a bundle with a fixed identifier and the given info dictionary. An empty map leaves both
// the name and the version to the delegate's fallbacks, as the last launch case expects.
ZunoBundle bundleWith(const QVariantMap &info)
{
    ZunoBundle bundle;
    bundle.bundleIdentifier = QStringLiteral("com.example.probe");
    bundle.infoDictionary = info;
    return bundle;
}

// Creates, shows and waits for a top-level widget of the given type; Qt::Tool makes a panel. A
// slow exposure is recorded as a failure without stopping the test. The widget is destroyed when
// the returned pointer goes out of scope.
std::unique_ptr<QWidget> shownWindow(Qt::WindowType type = Qt::Window)
{
    auto window = std::make_unique<QWidget>(nullptr, type);
    window->resize(200, 120);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), zunoTestMs(kWindowWait)));
    return window;
}

// Counts the reopen notification while alive.
class ReopenCounter {
public:
    ReopenCounter()
    {
        // The lambda captures this, so the observer must be removed in the destructor before the
        // counter goes. Every post is expected to carry no payload.
        m_token = ZunoNotificationCenter::shared().addObserver(
            QString::fromLatin1(ZunoAppActivationDelegate::kReopenStudioWindowNotification), nullptr,
            [this](const QString &, const QVariant &payload) {
                ++count;
                EXPECT_FALSE(payload.isValid());
            });
    }
    ~ReopenCounter() { ZunoNotificationCenter::shared().removeObserver(m_token); }
    int count = 0;

private:
    // The handle from addObserver, and the only way to remove this observer.
    ZunoNotificationCenter::Token m_token;
};

} // namespace

TEST(ZunoAppActivationDelegate, LaunchLineNamesTheApplicationVersionAndSystem)
{
    struct Case {
        const char *name;
        QVariantMap info;
        QString expectedName;
        QString expectedVersion;
    };
    // The expected name when the info has neither a display name nor a bundle name: the
    // executable's file name, without its directory.
    const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A display name wins over the bundle name, but only when it is text; the number 42 falls
    // through to CFBundleName. Missing version keys give "v1.0.0 (100)", and "2.3.4" with "77"
    // gives "v2.3.4 (77)".
    const Case cases[] = {
        { "display name wins",
            { { "CFBundleDisplayName", "Probe Display" }, { "CFBundleName", "ProbeBundle" },
                { "CFBundleShortVersionString", "2.3.4" }, { "CFBundleVersion", "77" } },
            QStringLiteral("Probe Display"), QStringLiteral("v2.3.4 (77)") },
        { "bundle name without display name",
            { { "CFBundleName", "ProbeBundleOnly" }, { "CFBundleShortVersionString", "3.0.0" },
                { "CFBundleVersion", "5" } },
            QStringLiteral("ProbeBundleOnly"), QStringLiteral("v3.0.0 (5)") },
        { "display name that is not text",
            { { "CFBundleDisplayName", 42 }, { "CFBundleName", "ProbeTyped" } }, QStringLiteral("ProbeTyped"),
            QStringLiteral("v1.0.0 (100)") },
        { "neither: the process name and the fallbacks", {}, processName, QStringLiteral("v1.0.0 (100)") },
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so each case gets its own home, delegate and logger state.
        ZunoTestHome home;
        ZunoAppActivationDelegate delegate(bundleWith(c.info));
        // The logger is fetched by the expected name and cleared. If the delegate logged under
        // another name, the count of exactly one entry fails.
        const auto logger = ZunoAppLogger::shared(c.expectedName);
        logger->clear();
        delegate.applicationDidFinishLaunching();
        const QList<ZunoLogEntry> entries = logger->recentEntries(10, ZunoLogLevel::debug);
        ASSERT_EQ(entries.size(), 1) << c.name;
        EXPECT_EQ(entries[0].level, ZunoLogLevel::info) << c.name;
        EXPECT_EQ(entries[0].category, QStringLiteral("lifecycle")) << c.name;
        // For the first case the whole line reads "Probe Display v2.3.4 (77) launched (" followed
        // by the system's pretty product name and ")".
        EXPECT_EQ(entries[0].message,
            c.expectedName + QLatin1Char(' ') + c.expectedVersion + QStringLiteral(" launched (")
                + QSysInfo::prettyProductName() + QLatin1Char(')'))
            << c.name;
    }
    // The system string is the operating system's own, unaltered.
    EXPECT_EQ(ZunoAppActivationDelegate::systemVersionString(), QSysInfo::prettyProductName());
}

TEST(ZunoAppActivationDelegate, StudioWindowComesForwardAfterLaunchNotDuringIt)
{
    ZunoTestHome home;
    auto studio = shownWindow();
    auto other = shownWindow();
    // Focus goes to the other window first, so focus on the studio window later can only be the
    // delegate's doing.
    other->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == other->windowHandle(); },
        kWindowWait, "the other window to take the focus"));

    // Created before the launch call so that the deferred focus change is not missed.
    QSignalSpy focusChanges(qApp, &QGuiApplication::focusWindowChanged);
    ZunoAppActivationDelegate delegate(bundleWith({ { "CFBundleName", "ProbeLaunchFocus" } }));
    delegate.applicationDidFinishLaunching();
    // Pending events have run, yet the focus has not moved, so the bring-forward is deferred
    // rather than done inside applicationDidFinishLaunching.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), other->windowHandle());
    // The first focus change after launch must land on the studio window.
    ASSERT_TRUE(focusChanges.wait(zunoTestMs(kWindowWait)));
    EXPECT_EQ(QGuiApplication::focusWindow(), studio->windowHandle());
}

// The bring-forward after launch is the delegate's: one gone before the delay does nothing (nor in a
// later test of the same process).
TEST(ZunoAppActivationDelegate, ADelegateGoneBeforeTheDelayBringsNothingForward)
{
    ZunoTestHome home;
    auto studio = shownWindow();
    auto other = shownWindow();
    other->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == other->windowHandle(); },
        kWindowWait, "the other window to take the focus"));
    {
        ZunoAppActivationDelegate delegate(bundleWith({ { "CFBundleName", "ProbeLaunchGone" } }));
        // The delegate is destroyed at the end of this block, right after it schedules the
        // bring-forward.
        delegate.applicationDidFinishLaunching();
    }
    // Waiting ten activation delays with no focus change shows that the scheduled bring-forward
    // ends with the delegate.
    EXPECT_FALSE(waitUntil([&] { return QGuiApplication::focusWindow() == studio->windowHandle(); },
        10 * ZunoAppActivationDelegate::kActivationDelayMs, "the studio window to come forward"));
}

TEST(ZunoAppActivationDelegate, MinimisedStudioWindowIsRestoredAndActivated)
{
    // The panel is a Qt::Tool window, so the studio is the only normal window; it is then
    // minimised.
    auto panel = shownWindow(Qt::Tool);
    auto studio = shownWindow();
    studio->showMinimized();
    ASSERT_TRUE(
        waitUntil([&] { return studio->isMinimized(); }, kWindowWait, "the studio window to be minimised"));
    panel->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); },
        kWindowWait, "the panel to take the focus"));

    // A static call with no delegate; it must both un-minimise the studio window and give it the
    // focus.
    ZunoAppActivationDelegate::bringStudioWindowToFront();
    ASSERT_TRUE(
        waitUntil([&] { return !studio->isMinimized(); }, kWindowWait, "the studio window to be restored"));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == studio->windowHandle(); },
        kWindowWait, "the studio window to take the focus"));
}

TEST(ZunoAppActivationDelegate, PanelsAloneAreLeftAsTheyAre)
{
    auto panel = shownWindow(Qt::Tool);
    auto minimisedPanel = shownWindow(Qt::Tool);
    minimisedPanel->showMinimized();
    ASSERT_TRUE(
        waitUntil([&] { return minimisedPanel->isMinimized(); }, kWindowWait, "the panel to be minimised"));
    // A hidden normal window is not brought back either: reopening is the application's job.
    QWidget hidden;
    hidden.show();
    hidden.hide();
    panel->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); },
        kWindowWait, "the panel to take the focus"));

    // With no normal window visible, bringStudioWindowToFront must not post the reopen
    // notification either.
    ReopenCounter reopen;
    ZunoAppActivationDelegate::bringStudioWindowToFront();
    QCoreApplication::processEvents();
    EXPECT_TRUE(minimisedPanel->isMinimized());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(QGuiApplication::focusWindow(), panel->windowHandle());
    EXPECT_EQ(reopen.count, 0);
}

TEST(ZunoAppActivationDelegate, ReopenWithoutVisibleWindowPostsOnceWithOneBringsItForward)
{
    // An empty info map is enough, since only reopen handling is under test.
    ZunoAppActivationDelegate delegate(bundleWith({}));
    {
        ReopenCounter reopen;
        // false means no visible windows: the delegate posts the reopen notification exactly once
        // and returns true.
        EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
        EXPECT_EQ(reopen.count, 1);
    }
    auto studio = shownWindow();
    auto other = shownWindow();
    other->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == other->windowHandle(); },
        kWindowWait, "the other window to take the focus"));
    // The flag passed below agrees with the delegate's own visibility check.
    EXPECT_TRUE(ZunoAppActivationDelegate::hasVisibleWindows());
    ReopenCounter reopen;
    // With a visible window, nothing is posted; the studio window is brought forward instead.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(reopen.count, 0);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == studio->windowHandle(); },
        kWindowWait, "the studio window to take the focus"));
}

TEST(ZunoAppActivationDelegate, MinimisedWindowsDoNotCountAsVisible)
{
    auto studio = shownWindow();
    EXPECT_TRUE(ZunoAppActivationDelegate::hasVisibleWindows());
    studio->showMinimized();
    ASSERT_TRUE(
        waitUntil([&] { return studio->isMinimized(); }, kWindowWait, "the studio window to be minimised"));
    // The same window, once minimised, no longer counts as visible.
    EXPECT_FALSE(ZunoAppActivationDelegate::hasVisibleWindows());
}

TEST(ZunoAppActivationDelegate, ReopenWithOnlyAPanelUpAsksForTheStudioWindow)
{
    // The studio window closed to the tray, a floating panel still showing: the panel counts as a
    // visible window, but only reopening brings the studio back.
    auto panel = shownWindow(Qt::Tool);
    ASSERT_TRUE(ZunoAppActivationDelegate::hasVisibleWindows());
    ZunoAppActivationDelegate delegate(bundleWith({}));
    ReopenCounter reopen;
    // hasVisibleWindows is true because of the panel, yet the notification is still posted once,
    // and the panel is left showing.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(ZunoAppActivationDelegate::hasVisibleWindows()));
    EXPECT_EQ(reopen.count, 1);
    EXPECT_TRUE(panel->isVisible());
}
