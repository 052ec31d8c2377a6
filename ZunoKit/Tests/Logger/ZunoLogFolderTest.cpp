#include "ZunoLogFolder.h"

#include "ZunoAppLogger.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A folder over a logger of its own on virtual time.
struct Folding {
    explicit Folding(int maxMessages, ZunoLogFolder::FlushScheduler scheduler = {})
        : logger(std::make_shared<ZunoAppLogger>(QStringLiteral("FoldTest"), folder.path()))
        , fold(logger, QStringLiteral("remote"), 10s, maxMessages, std::move(scheduler),
              [this] { return now; })
    {
    }
    // "level message", oldest first.
    QStringList lines() const
    {
        QStringList texts;
        for (const ZunoLogEntry &entry : logger->recentEntries(1000, ZunoLogLevel::debug)) {
            EXPECT_EQ(entry.category, QStringLiteral("remote"));
            texts.prepend(rawValue(entry.level) + u' ' + entry.message);
        }
        return texts;
    }

    QTemporaryDir folder;
    std::chrono::milliseconds now { 0 };
    std::shared_ptr<ZunoAppLogger> logger;
    ZunoLogFolder fold;
};

} // namespace

TEST(ZunoLogFolder, RepeatsWithinAWindowCostOneLineMore)
{
    Folding f(4);
    for (int i = 0; i < 2000; ++i) {
        f.fold.info(QStringLiteral("command: play"));
        f.fold.log(ZunoLogLevel::warn, QStringLiteral("50% of %1 done"));
        f.now += 1ms;
    }
    f.fold.info(QStringLiteral("command: reset"));
    EXPECT_EQ(
        f.lines(), (QStringList { "info command: play", "warn 50% of %1 done", "info command: reset" }));

    // The first line after the window writes its counts, then starts the next window.
    f.now = 10s;
    f.fold.info(QStringLiteral("command: play"));
    f.fold.info(QStringLiteral("command: play"));
    EXPECT_EQ(f.lines().mid(3),
        (QStringList { "info command: play (repeated 1999 more times)",
            "warn 50% of %1 done (repeated 1999 more times)", "info command: play" }));

    // Counts still held are written when the owner finishes, and nothing twice.
    f.fold.finish();
    f.fold.finish();
    EXPECT_EQ(f.lines().mid(6), QStringList { "info command: play (repeated once more)" });
}

TEST(ZunoLogFolder, MessagesPastTheFirstFewAreCountedTogether)
{
    Folding f(2);
    f.fold.info(QStringLiteral("from 10.0.0.1"));
    f.fold.info(QStringLiteral("from 10.0.0.2"));
    for (int i = 3; i < 1000; ++i)
        f.fold.log(
            i == 500 ? ZunoLogLevel::error : ZunoLogLevel::info, QStringLiteral("from 10.0.%1").arg(i));
    EXPECT_EQ(f.lines(), (QStringList { "info from 10.0.0.1", "info from 10.0.0.2" }));
    f.fold.finish();
    EXPECT_EQ(f.lines().mid(2),
        QStringList { "error 997 more lines left out: more than 2 different messages within 10 s." });
}

TEST(ZunoLogFolder, AsksOnceAWindowToWriteItsCountsWhenItCloses)
{
    std::vector<std::chrono::milliseconds> asked;
    Folding f(4, [&](std::chrono::milliseconds delay) { asked.push_back(delay); });
    f.fold.info(QStringLiteral("command: play"));
    EXPECT_TRUE(asked.empty()) << "a line alone holds no count";
    f.now = 4s;
    for (int i = 0; i < 3; ++i)
        f.fold.info(QStringLiteral("command: play"));
    EXPECT_EQ(asked, std::vector { std::chrono::milliseconds(6s) });

    f.now = 9999ms;
    f.fold.flush();
    EXPECT_EQ(f.lines().size(), 1) << "an open window is left alone";
    f.now = 10s;
    f.fold.flush();
    EXPECT_EQ(
        f.lines(), (QStringList { "info command: play", "info command: play (repeated 3 more times)" }));

    // The next window asks again.
    f.fold.info(QStringLiteral("command: play"));
    f.now = 12s;
    f.fold.info(QStringLiteral("command: play"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked.back(), 8s);
}
