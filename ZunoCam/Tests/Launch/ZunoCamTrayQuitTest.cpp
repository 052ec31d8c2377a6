// The studio itself on a desktop with a tray (the stand-in StatusNotifier watcher and host on a private
// bus) and the test session's X display, its camera on the pattern source: with the camera mirror (and
// the prompter) opened from the tray menu, a quit by the tray's Quit or by a termination signal ends
// the studio by itself with status 0, never by the quit's forced end.

#include "ZunoCamXDisplay.h"
#include "ZunoPrivateBus.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// One run of the parameterised test, which picks the way the quit is asked for and the panels
// opened before it.
struct TrayQuitCase {
    const char *name;
    int signalNumber; // 0: the tray menu's Quit
    bool prompter; // the prompter panel beside the mirror
};

// gtest calls this to name the parameter in its output instead of dumping the struct's bytes.
void PrintTo(const TrayQuitCase &c, std::ostream *out)
{
    *out << c.name;
}

// The ids of a com.canonical.dbusmenu layout's items in menu order, separators left out.
void collectItems(const QDBusArgument &argument, std::vector<int> &ids)
{
    // Each layout node is a struct of an id, a property map and a list of variants, and each
    // variant wraps a child node. The root has id 0 and is not a menu item.
    int id = 0;
    QVariantMap properties;
    QVariantList children;
    argument.beginStructure();
    argument >> id >> properties >> children;
    argument.endStructure();
    // An item with no "type" property gives an empty string and is kept.
    if (id != 0 && properties.value(QStringLiteral("type")).toString() != QStringLiteral("separator"))
        ids.push_back(id);
    // The walk is depth first and takes a parent before its children, which is what keeps the ids
    // in menu order.
    for (const QVariant &child : children)
        collectItems(child.value<QDBusArgument>(), ids);
}

class ZunoCamTrayQuit : public ::testing::TestWithParam<TrayQuitCase> { };

TEST_P(ZunoCamTrayQuit, EndsByItselfWithTheMirrorOpen)
{
    // There is no display to show the studio's windows on, so the test is skipped rather than
    // failed.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test session starts Xvfb)";
    // The studio is expected to be built next to this test binary.
    const QDir built(QCoreApplication::applicationDirPath());
    const QString studioPath = built.filePath(QStringLiteral("ZunoCam"));
    ASSERT_TRUE(QFileInfo(studioPath).isExecutable()) << qPrintable(studioPath);
    XDisplay display;
    ASSERT_TRUE(display.ok());
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";
    // The test's own connection to the private bus, used to call the studio's tray item directly.
    QDBusConnection connection = bus.connect();
    ASSERT_TRUE(connection.isConnected());

    ZunoTestHome home;
    // The watcher and the studio share this environment, so both use the private bus. The xcb
    // platform puts the studio's windows on the X display that XDisplay looks at.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ZUNOCAM_VIRTUAL_CAMERA"), QStringLiteral("pattern"));

    // The desktop's tray.
    QProcess watcher;
    watcher.setProcessEnvironment(environment);
    watcher.start(built.filePath(QStringLiteral("FakeStatusNotifierWatcher")), {});
    // The deleter is used only as a scope guard, so the watcher is killed on every way out of the
    // test, including an ASSERT that returns early. It never deletes the stack object.
    const auto stopWatcher = std::unique_ptr<QProcess, void (*)(QProcess *)>(&watcher, [](QProcess *p) {
        p->kill();
        p->waitForFinished(5000);
    });
    // This reads one line from the watcher's standard output. It returns an empty line once a
    // single wait times out, so a silent watcher fails the next ASSERT instead of hanging the
    // test.
    const auto nextLine = [&watcher] {
        while (!watcher.canReadLine()) {
            if (!watcher.waitForReadyRead(zunoTestMs(15000)))
                return QByteArray();
        }
        return watcher.readLine().trimmed();
    };
    // The studio is started only after the watcher says it is ready, so a watcher is already there
    // when the studio registers its tray item.
    ASSERT_EQ(nextLine(), "ready");

    QProcess studio;
    studio.setProcessEnvironment(environment);
    studio.start(studioPath, {});
    ASSERT_TRUE(studio.waitForStarted(zunoTestMs(10000)));
    const auto stopStudio = std::unique_ptr<QProcess, void (*)(QProcess *)>(&studio, [](QProcess *p) {
        // A studio that ended by itself, which is the expected case, is left alone.
        if (p->state() == QProcess::NotRunning)
            return;
        p->kill();
        p->waitForFinished(5000);
    });
    const QByteArray registered = nextLine();
    ASSERT_TRUE(registered.startsWith("registered ")) << registered.toStdString();
    // 11 is the length of "registered ". The bus name is the text before the first slash, so a
    // line "registered :1.7/StatusNotifierItem" gives ":1.7".
    const QString service = QString::fromUtf8(registered.mid(11)).section(u'/', 0, 0);
    const QString itemPath = QStringLiteral("/StatusNotifierItem");

    QDBusMessage menuProperty = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    menuProperty << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuReply = connection.call(menuProperty, QDBus::Block, zunoTestMs(10000));
    ASSERT_EQ(menuReply.type(), QDBusMessage::ReplyMessage) << qPrintable(menuReply.errorMessage());
    // The Get reply holds a variant that wraps an object path, which is unwrapped twice here.
    const QString menuPath
        = menuReply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    QDBusMessage layout = QDBusMessage::createMethodCall(
        service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // GetLayout takes the parent id (0 is the root), a recursion depth (-1 asks for every level)
    // and an empty list that asks for all properties. The reply's first argument is the revision,
    // which is why the layout is read from at(1).
    layout << 0 << -1 << QStringList();
    const QDBusMessage layoutReply = connection.call(layout, QDBus::Block, zunoTestMs(10000));
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << qPrintable(layoutReply.errorMessage());
    std::vector<int> items;
    collectItems(layoutReply.arguments().at(1).value<QDBusArgument>(), items);
    // The menu's name, the prompter, the laser, the camera, the mirror, "Open Studio", "Quit".
    ASSERT_EQ(items.size(), 7u);
    // The timestamp is 0 and the data is a variant holding 0. A true result only means the menu
    // answered, not that the action ran, which is why the window count is checked afterwards.
    const auto click = [&](int item) {
        QDBusMessage event = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << item << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return connection.call(event, QDBus::Block, zunoTestMs(10000)).type() == QDBusMessage::ReplyMessage;
    };

    // Waiting for the main window first makes the later count of 1 + panels a count of the panels
    // alone.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return display.windowsOf(studio.processId()) >= 1; }, zunoTestMs(15000)))
        << "the studio window never showed";
    const int panels = GetParam().prompter ? 2 : 1;
    ASSERT_TRUE(click(items[4])) << "the mirror";
    if (GetParam().prompter)
        ASSERT_TRUE(click(items[1])) << "the prompter";
    // With the prompter this waits for at least 3 viewable windows belonging to the studio, and
    // without it for at least 2.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return display.windowsOf(studio.processId()) >= 1 + panels; }, zunoTestMs(15000)))
        << "the panels never showed";

    // A signal number of 0 means the Quit item is clicked. Any other number is sent straight to
    // the studio's pid.
    if (GetParam().signalNumber == 0)
        ASSERT_TRUE(click(items[6])) << "Quit";
    else
        ASSERT_EQ(::kill(pid_t(studio.processId()), GetParam().signalNumber), 0);
    // Within the quit's own bound (10 s) or by its forced end: either way it ends here.
    ASSERT_TRUE(studio.waitForFinished(zunoTestMs(30000))) << "the studio did not end at all";
    // Standard error is a separate channel by default and stays buffered after the process ends,
    // so it can still be read here.
    const QByteArray said = studio.readAllStandardError();
    EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(studio.exitCode(), 0) << said.toStdString();
    // The studio logs this text when its forced end fires, so its absence shows that the studio
    // ended by itself.
    EXPECT_FALSE(said.contains("did not end within")) << "ended by the forced end: " << said.toStdString();
}

// The lambda makes each case's name the test name.
INSTANTIATE_TEST_SUITE_P(Ways, ZunoCamTrayQuit,
    ::testing::Values(TrayQuitCase { "TrayQuitWithTheMirror", 0, false },
        TrayQuitCase { "SigtermWithTheMirror", SIGTERM, false },
        TrayQuitCase { "TrayQuitWithTheMirrorAndThePrompter", 0, true },
        TrayQuitCase { "SigintWithTheMirrorAndThePrompter", SIGINT, true },
        TrayQuitCase { "SighupWithTheMirrorAndThePrompter", SIGHUP, true }),
    [](const ::testing::TestParamInfo<TrayQuitCase> &info) { return std::string(info.param.name); });

} // namespace
