/*
 * Tests the platform base services: XDG-based paths, the ZunoDefaults settings store, a serial
 * task queue, posting to the main thread, a name-keyed notification center, JSON adapters for Qt
 * types and the main bundle's resources. Store writes land after setValue returns, so each test
 * calls waitForPendingWrites before a second ZunoDefaults on the same path reads the file back. A
 * failed write drops the value from memory and warns, and the next writable attempt succeeds
 * again.
 */
#include "ZunoBundle.h"
#include "ZunoDefaults.h"
#include "ZunoJson.h"
#include "ZunoMainThread.h"
#include "ZunoMessageCapture.h"
#include "ZunoNotificationCenter.h"
#include "ZunoPaths.h"
#include "ZunoSerialQueue.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace std::chrono_literals;

TEST(ZunoPaths, FollowXdgAndHome)
{
    ZunoTestHome home;
    // With the test home in place, the expected values are the XDG fallbacks under that home.
    EXPECT_EQ(ZunoPaths::applicationSupport(), home.path() + "/.local/share");
    EXPECT_EQ(ZunoPaths::caches(), home.path() + "/.cache");
    EXPECT_EQ(ZunoPaths::movies(), home.path() + "/Videos");

    // XDG_DATA_HOME must be an absolute path under the XDG spec, so a relative value falls back to
    // the default.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(ZunoPaths::applicationSupport(), home.path() + "/.local/share");

    QDir().mkpath(home.filePath(".config"));
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The comment line is skipped, and the quoted value has $HOME expanded to the home path.
    dirs.write("# comment\nXDG_VIDEOS_DIR=\"$HOME/Filmler\"\n");
    dirs.close();
    EXPECT_EQ(ZunoPaths::movies(), home.path() + "/Filmler");
}

TEST(ZunoDefaults, StoresPerApplicationAndReadsBack)
{
    ZunoTestHome home;
    auto &defaults = ZunoDefaults::standard();
    // standard() keeps its file under the home's .config folder.
    EXPECT_EQ(defaults.filePath(), home.path() + "/.config/Quarnwell/ZunoCam.conf");
    EXPECT_FALSE(defaults.contains("com.quarnwell.preferredLanguage"));
    EXPECT_TRUE(defaults.setValue("com.quarnwell.preferredLanguage", QStringLiteral("tr")));
    EXPECT_TRUE(defaults.setValue(
        "com.quarnwell.bookmarks", QVariantMap { { "a", 1 }, { "b", QStringLiteral("x") } }));
    EXPECT_TRUE(defaults.setValue("number", 5));
    // Must come before reading through another instance, or that instance could load the file
    // before the write.
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));

    ZunoDefaults other(defaults.filePath());
    EXPECT_EQ(other.string("com.quarnwell.preferredLanguage"), "tr");
    EXPECT_EQ(other.dictionary("com.quarnwell.bookmarks").value("b").toString(), "x");
    // dictionary() on an int gives an empty map rather than a converted value, and string() on an
    // absent key gives an empty string.
    EXPECT_TRUE(other.dictionary("number").isEmpty());
    EXPECT_TRUE(other.string("missing").isEmpty());

    EXPECT_TRUE(defaults.remove("number"));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_FALSE(ZunoDefaults(defaults.filePath()).contains("number"));
}

// A folder where the settings file should be: nothing can be written there, root or not.
TEST(ZunoDefaults, AnUnwritableFileIsAFailureAndKeepsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZunoCam.conf"));
    // Creating a folder at the file's path makes the write fail whatever the process's privileges.
    ASSERT_TRUE(QDir().mkdir(path));
    ZunoDefaults defaults(path);
    {
        // Taken in memory; the writer finds the file cannot be written, says so and shows it no more.
        ZunoMessageCapture capture;
        // setValue returns true before the write runs; the failure shows up only later, as a
        // warning and a dropped value.
        EXPECT_TRUE(defaults.setValue("language", QStringLiteral("tr")));
        ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
        EXPECT_FALSE(defaults.contains("language"));
        EXPECT_TRUE(defaults.remove("language"));
        ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
        const QStringList warnings = capture.messages(QtWarningMsg);
        // One warning for the failed set and one for the remove, with the first naming the path
        // and the quoted key.
        ASSERT_EQ(warnings.size(), 2);
        EXPECT_TRUE(warnings[0].contains(path)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("\"language\""))) << warnings[0].toStdString();
    }
    // Nothing looks saved that the next start would not find.
    EXPECT_FALSE(defaults.contains("language"));
    EXPECT_FALSE(ZunoDefaults(path).contains("language"));

    // Once the file can be written, so can the store: a failure does not stick.
    ASSERT_TRUE(QDir().rmdir(path));
    EXPECT_TRUE(defaults.setValue("language", QStringLiteral("de")));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    EXPECT_EQ(ZunoDefaults(path).string("language"), "de");
}

// The store replaces its file whole: a settings file linked from elsewhere stays a link to the file it
// names, and a temporary file that a killed write left beside it goes with the next write.
TEST(ZunoDefaults, AWriteKeepsALinkedFileLinkedAndClearsACrashedWrite)
{
    ZunoTestHome home;
    const QString real = home.filePath(QStringLiteral("dotfiles/ZunoCam.conf"));
    const QString path = home.filePath(QStringLiteral("config/ZunoCam.conf"));
    // A leftover temporary file sits beside the link's target, not beside the link, because writes
    // go to the real file's folder.
    const QString crashed = real + QStringLiteral(".Ab12Cd");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(real).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    for (const auto &[file, bytes] : { std::pair { real, QByteArray("[General]\nold=1\n") },
             std::pair { crashed, QByteArray("[General]\nhalf") } }) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    ASSERT_TRUE(QFile::link(real, path));

    ZunoDefaults defaults(path);
    EXPECT_EQ(defaults.string(QStringLiteral("old")), "1");
    EXPECT_TRUE(defaults.setValue(QStringLiteral("new"), QStringLiteral("2")));
    ASSERT_TRUE(defaults.waitForPendingWrites(zunoTestTime(10s)));
    // The link survives because the write replaces the target it names, not the link itself.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ZunoDefaults(real).string(QStringLiteral("new")), "2");
    // The old key is still present, so a write rewrites the whole stored map rather than only the
    // new key.
    EXPECT_EQ(ZunoDefaults(real).string(QStringLiteral("old")), "1");
    EXPECT_FALSE(QFileInfo::exists(crashed));
}

TEST(ZunoDefaults, ConcurrentWritersDoNotCorruptTheStore)
{
    ZunoTestHome home;
    auto &defaults = ZunoDefaults::standard();
    std::vector<std::thread> threads;
    // Four threads write their own key 50 times each; every key ending at 49 shows the last write
    // won and no update was lost. Values are read back from memory without waiting for writes.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                EXPECT_TRUE(defaults.setValue(QStringLiteral("k%1").arg(t), i));
        });
    for (auto &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(defaults.value(QStringLiteral("k%1").arg(t)).toInt(), 49);
}

TEST(ZunoSerialQueue, RunsInOrderOnItsOwnThreadAndDrainsOnStop)
{
    std::vector<int> order;
    std::atomic<bool> onOtherThread { true };
    const auto caller = std::this_thread::get_id();
    {
        ZunoSerialQueue queue("com.quarnwell.zunocam.video");
        for (int i = 0; i < 100; ++i)
            queue.async([&, i] {
                order.push_back(i);
                if (std::this_thread::get_id() == caller)
                    onOtherThread = false;
            });
        int inside = -1;
        // The 100 async tasks run before this sync task, so size is 100 here, and the nested sync
        // brings it to 101.
        queue.sync([&] {
            inside = static_cast<int>(order.size());
            queue.sync([&] { ++inside; }); // re-entrant sync runs inline
        });
        EXPECT_EQ(inside, 101);
        // Queued after the sync; the queue is destroyed at the end of the scope, drains first, and
        // so still runs it, giving 101 entries.
        queue.async([&] { order.push_back(100); });
    }
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(order[i], i);
    // Stays true only if no task ran on the calling thread.
    EXPECT_TRUE(onOtherThread);
}

TEST(ZunoSerialQueue, IgnoresTasksAfterStop)
{
    ZunoSerialQueue queue("q");
    // Once stopped, async and sync both drop their tasks, sync returns without running its task,
    // and a second stop does nothing.
    queue.stop();
    bool ran = false;
    queue.async([&] { ran = true; });
    queue.sync([&] { ran = true; });
    queue.stop();
    EXPECT_FALSE(ran);
}

TEST(ZunoMainThread, PostsToTheMainThreadAndHonoursTheContext)
{
    EXPECT_TRUE(ZunoMainThread::isMainThread());
    std::atomic<int> ran { 0 };
    auto *alive = new QObject;
    auto *doomed = new QObject;
    std::thread worker([&] {
        EXPECT_FALSE(ZunoMainThread::isMainThread());
        ZunoMainThread::post(alive, [&] {
            EXPECT_TRUE(ZunoMainThread::isMainThread());
            ran += 1;
        });
        ZunoMainThread::post(doomed, [&] { ran += 100; });
        ZunoMainThread::post(nullptr, [&] { ran += 10; });
    });
    worker.join();
    // doomed is deleted before events are processed, so its task is dropped, while the
    // null-context task still runs: 1 + 10 = 11.
    delete doomed;
    EXPECT_EQ(ran, 0); // queued, not run inline
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 11);
    delete alive;
}

TEST(ZunoNotificationCenter, DeliversByNameWithPayload)
{
    auto &center = ZunoNotificationCenter::shared();
    QStringList seen;
    auto *context = new QObject;
    const auto a = center.addObserver("com.quarnwell.languageDidChange", nullptr,
        [&](const QString &, const QVariant &p) { seen << "a:" + p.toString(); });
    // An empty name observes every notification, tied to context, so deleting context removes it
    // and the second "other" goes unseen.
    const auto all
        = center.addObserver({}, context, [&](const QString &n, const QVariant &) { seen << "all:" + n; });
    center.post("com.quarnwell.languageDidChange", QStringLiteral("tr"));
    center.post("other");
    delete context;
    center.post("other");
    center.removeObserver(a);
    center.post("com.quarnwell.languageDidChange", QStringLiteral("en"));
    // The "en" post reaches no one, because a was removed and the catch-all died with its context.
    EXPECT_EQ(seen, (QStringList { "a:tr", "all:com.quarnwell.languageDidChange", "all:other" }));
    center.removeObserver(all);
}

TEST(ZunoNotificationCenter, ObserverMayRemoveItself)
{
    auto &center = ZunoNotificationCenter::shared();
    int calls = 0;
    ZunoNotificationCenter::Token token = 0;
    // The lambda captures token by reference, so by the time it runs it sees the value addObserver
    // returned, and the second post finds no observer.
    token = center.addObserver("once", nullptr, [&](const QString &, const QVariant &) {
        ++calls;
        center.removeObserver(token);
    });
    center.post("once");
    center.post("once");
    EXPECT_EQ(calls, 1);
}

TEST(ZunoJson, QtValueAdapters)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // Dumps the UUID upper-cased, and reads it back from the lower-case form.
    EXPECT_EQ(nlohmann::json(uuid).dump(), "\"0F8FAD5B-D9CB-469F-A165-70867728950E\"");
    EXPECT_EQ(nlohmann::json("0f8fad5b-d9cb-469f-a165-70867728950e").get<QUuid>(), uuid);
    EXPECT_THROW(nlohmann::json("not-a-uuid").get<QUuid>(), nlohmann::json::exception);

    const QDateTime date(QDate(2026, 12, 10), QTime(14, 5, 9), Qt::UTC);
    EXPECT_EQ(nlohmann::json(date).dump(), "\"2026-12-10T14:05:09Z\"");
    // Milliseconds in the string are kept, and a +02:00 offset is converted to the same UTC
    // instant.
    EXPECT_EQ(nlohmann::json("2026-12-10T14:05:09.250Z").get<QDateTime>(), date.addMSecs(250));
    EXPECT_EQ(nlohmann::json("2026-12-10T16:05:09+02:00").get<QDateTime>(), date);
    EXPECT_THROW(nlohmann::json("yesterday").get<QDateTime>(), nlohmann::json::exception);
    // A number is not converted to a string; the adapter throws.
    EXPECT_THROW(nlohmann::json(5).get<QString>(), nlohmann::json::exception);
    // Non-ASCII text is dumped as UTF-8 without escapes.
    EXPECT_EQ(nlohmann::json(QString::fromUtf8("çalış")).dump(), "\"çalış\"");
}

TEST(ZunoBundle, MainBundleFindsItsResources)
{
    const auto &bundle = ZunoBundle::main();
    EXPECT_EQ(bundle.bundleIdentifier, "com.quarnwell.zunocam");
    EXPECT_EQ(bundle.infoDictionary.value("CFBundleDisplayName").toString(), "ZunoCam");
    ASSERT_FALSE(bundle.resourceDirectory.isEmpty());
    EXPECT_FALSE(bundle.resourcePath("icons/com.quarnwell.zunocam.svg").isEmpty());
    // resourcePath gives an empty string for a resource that does not exist.
    EXPECT_TRUE(bundle.resourcePath("no-such-file").isEmpty());
}
