// Every reader of a file in the user's folders, given a file it must refuse: each ends at once and logs
// the refusal naming the file, instead of waiting for ever on a FIFO or reading what is not a file.

#include "ZunoAccountTokenFile.h"
#include "ZunoAgentBrowserBridge.h"
#include "ZunoAppLogger.h"
#include "ZunoDefaults.h"
#include "ZunoDesktopEntryLauncher.h"
#include "ZunoLaunchAtLogin.h"
#include "ZunoLocalizationStore.h"
#include "ZunoMessageCapture.h"
#include "ZunoNonRegularFile.h"
#include "ZunoPaths.h"
#include "ZunoReleaseLogReader.h"
#include "ZunoTestHome.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

using namespace std::chrono_literals;

namespace {

struct Door {
    const char *name;
    qint64 cap; // the door's size cap
    // The file the door reads, below the temporary home.
    std::function<QString(const ZunoTestHome &)> path;
    std::function<void(const QString &path)> read;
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

} // namespace
