// Every reader of a file in the user's folders, given a file it must refuse: each ends at once and logs
// the refusal naming the file, instead of waiting for ever on a FIFO or reading what is not a file. A
// FIFO put in the file's place once the gate opened it blocks no door either: no library opens the
// file again after the gate.

#include "ZunoAccountTokenFile.h"
#include "ZunoAgentBrowserBridge.h"
#include "ZunoAppLogger.h"
#include "ZunoDefaults.h"
#include "ZunoDesktopEntryLauncher.h"
#include "ZunoDesktopWindowPreferences.h"
#include "ZunoFileGate.h"
#include "ZunoLaunchAtLogin.h"
#include "ZunoLocalizationStore.h"
#include "ZunoMessageCapture.h"
#include "ZunoNonRegularFile.h"
#include "ZunoNotificationCenter.h"
#include "ZunoPaths.h"
#include "ZunoReleaseLogReader.h"
#include "ZunoTestHome.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tuple>

using namespace std::chrono_literals;

namespace {

struct Door {
    const char *name;
    qint64 cap; // the door's size cap
    // The file the door reads, below the temporary home.
    std::function<QString(const ZunoTestHome &)> path;
    std::function<void(const QString &path)> read;
    // How often the door opens the file before the open that a FIFO may follow (a settings write
    // reads the file once at the store's start).
    int opensBefore = 0;
};

const std::vector<Door> &doors()
{
    static const std::vector<Door> list = {
        { "LanguagePack", 4 * 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("packs/de.json")); },
            [](const QString &path) {
                ZunoLocalizationStore store({ QFileInfo(path).absolutePath() });
                store.resolve(
                    std::nullopt, QStringLiteral("Settings"), QStringLiteral("Ayarlar"), ZunoLanguage::de);
            } },
        { "Settings", 8 * 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("config/Zuno.conf")); },
            [](const QString &path) { ZunoDefaults(path).value(QStringLiteral("key")); } },
        { "SettingsWrite", 8 * 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("config/Zuno.conf")); },
            [](const QString &path) { (void)ZunoDefaults(path).setValue(QStringLiteral("key"), 1); }, 1 },
        { "Kwinrc", 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("config/kwinrc")); },
            [](const QString &path) { ZunoWindowButtonLayout::fromKwinrc(path); } },
        { "AccountTokenFile", 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("account/account.json")); },
            [](const QString &path) { ZunoAccountTokenFile::value(path, QStringLiteral("token")); } },
        { "AgentBrowserToken", 64 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("agent/token")); },
            [](const QString &path) {
                ZunoAgentBrowserBridge(ZunoAgentBrowserBridge::kDefaultPort, QFileInfo(path).absolutePath())
                    .readToken();
            } },
        { "AppLogReadBack", 2 * 4096,
            [](const ZunoTestHome &home) {
                return ZunoAppLogger(QStringLiteral("Doors"), home.filePath(QStringLiteral("logs")), 4096)
                    .currentLogFilePath();
            },
            [](const QString &path) {
                ZunoAppLogger(QStringLiteral("Doors"), QFileInfo(path).absolutePath(), 4096)
                    .recentEntries(10, ZunoLogLevel::debug);
            } },
        { "UserDirs", 64 * 1024,
            [](const ZunoTestHome &) {
                return ZunoPaths::configuration() + QStringLiteral("/user-dirs.dirs");
            },
            [](const QString &) { ZunoPaths::movies(); } },
        { "AutostartEntry", 64 * 1024, [](const ZunoTestHome &) { return ZunoLaunchAtLogin::entryPath(); },
            [](const QString &) { ZunoLaunchAtLogin::isEnabled(); } },
        { "DesktopEntry", 1024 * 1024,
            [](const ZunoTestHome &home) {
                return home.filePath(QStringLiteral("applications/app.desktop"));
            },
            [](const QString &path) {
                ZunoDesktopEntryLauncher::open(path, false, QDBusConnection(QStringLiteral("none")));
            } },
        { "ReleaseLog", 16 * 1024 * 1024,
            [](const ZunoTestHome &home) { return home.filePath(QStringLiteral("release-log.jsonl")); },
            [](const QString &path) { ZunoReleaseLogReader::load(path, std::nullopt); } },
    };
    return list;
}

using Row = std::tuple<std::size_t, ZunoNonRegularFile>;

class ZunoUserFileDoors : public ::testing::TestWithParam<Row> { };

TEST_P(ZunoUserFileDoors, RefuseWithoutWaitingAndSaySo)
{
    const Door &door = doors()[std::get<0>(GetParam())];
    const ZunoNonRegularFile kind = std::get<1>(GetParam());
    ZunoTestHome home;
    const QString path = door.path(home);
    zunoPlaceNonRegularFile(kind, path, door.cap);
    const ZunoMessageCapture capture;

    ASSERT_TRUE(zunoEndsWithin([&door, path] { door.read(path); }, path, 10s));
    const QStringList warnings = capture.messages(QtWarningMsg);
    EXPECT_FALSE(warnings.filter(path).isEmpty()) << "no line names " << path.toStdString() << ":\n"
                                                  << warnings.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDoor, ZunoUserFileDoors,
    ::testing::Combine(::testing::Range<std::size_t>(0, doors().size()),
        ::testing::Values(ZunoNonRegularFile::fifo, ZunoNonRegularFile::folder,
            ZunoNonRegularFile::linkToFifo, ZunoNonRegularFile::device, ZunoNonRegularFile::overCap)),
    [](const ::testing::TestParamInfo<Row> &info) {
        return std::string(doors()[std::get<0>(info.param)].name) + "_"
            + zunoNonRegularFileName(std::get<1>(info.param));
    });

// The gate opens a door's regular file; right then, a FIFO takes the file's place.
TEST(ZunoUserFileDoors, AFifoSwappedInOnceTheGateOpenedTheFileBlocksNoDoor)
{
    for (const Door &door : doors()) {
        SCOPED_TRACE(door.name);
        ZunoTestHome home;
        const QString path = door.path(home);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        auto opens = std::make_shared<std::atomic<int>>(0);
        ZunoFileGate::setStepHookForTesting(
            [path, opens, swapAt = door.opensBefore](const QString &at, ZunoFileGate::Step step, int) {
                if (at != path || step != ZunoFileGate::Step::opened || opens->fetch_add(1) != swapAt)
                    return;
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            });
        const bool ended = zunoEndsWithin([&door, path] { door.read(path); }, path, 10s);
        ZunoFileGate::setStepHookForTesting({});
        EXPECT_TRUE(ended);
        EXPECT_GT(opens->load(), door.opensBefore)
            << "the door did not open " << path.toStdString() << " through the gate";
    }
}

// QSettings kept a lock file beside the settings file and waited on whatever was there. The store's own
// lock is opened through the gate: anything but a regular file there fails the write at once, in words
// naming it, and the next write after it is gone succeeds.
TEST(ZunoSettingsLockFile, ANonRegularLockFileFailsTheWriteWithoutWaiting)
{
    for (const ZunoNonRegularFile kind : { ZunoNonRegularFile::fifo, ZunoNonRegularFile::folder,
             ZunoNonRegularFile::linkToFifo, ZunoNonRegularFile::device }) {
        SCOPED_TRACE(zunoNonRegularFileName(kind));
        ZunoTestHome home;
        const QString path = home.filePath(QStringLiteral("config/Quarnwell/ZunoCam.conf"));
        const QString lockPath = path + QStringLiteral(".lock");
        zunoPlaceNonRegularFile(kind, lockPath, 0);
        const ZunoMessageCapture capture;
        // Shared with the writer, which a hung lock would leave behind. The change is taken in memory;
        // its write fails, posted with the refused lock named.
        auto refused = std::make_shared<std::atomic<int>>(0);
        const ZunoNotificationCenter::Token token = ZunoNotificationCenter::shared().addObserver(
            QString::fromLatin1(ZunoDefaults::kWriteDidFailNotification), nullptr,
            [refused, lockPath](const QString &, const QVariant &payload) {
                if (payload.toMap().value(QStringLiteral("refused")).toString() == lockPath)
                    refused->fetch_add(1);
            });
        ASSERT_TRUE(zunoEndsWithin(
            [path] { EXPECT_TRUE(ZunoDefaults(path).setValue(QStringLiteral("language"), 1)); }, lockPath,
            10s));
        ZunoNotificationCenter::shared().removeObserver(token);
        EXPECT_EQ(refused->load(), 1) << "the failed write was not told";
        const QStringList warnings = capture.messages(QtWarningMsg);
        EXPECT_FALSE(warnings.filter(lockPath).isEmpty())
            << "no line names " << lockPath.toStdString() << ":\n"
            << warnings.join(u'\n').toStdString();
        EXPECT_FALSE(ZunoDefaults(path).contains(QStringLiteral("language")));

        ASSERT_TRUE(QFile::remove(lockPath) || QDir(lockPath).removeRecursively());
        EXPECT_TRUE(ZunoDefaults(path).setValue(QStringLiteral("language"), 2)); // written as it goes
        EXPECT_EQ(ZunoDefaults(path).value(QStringLiteral("language")).toInt(), 2);
    }
}

} // namespace
