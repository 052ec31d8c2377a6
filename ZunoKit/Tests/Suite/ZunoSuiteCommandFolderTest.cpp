// The command folder: one file per command, taken exactly once, oldest first, fresh only.
#include "SuiteTestFiles.h"
#include "ZunoJson.h"
#include "ZunoSuiteCommandBus.h"
#include "ZunoTestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using A = ZunoSuiteApp;
using K = ZunoSuiteCommandKind;

// A fixed UTC instant that serves both as the envelope timestamp and as the "now" given to peek
// and consume, so freshness never depends on the wall clock; file names written by enqueue still
// come from real time.
const QDateTime kNoon(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

// Each call draws a new random id, so two envelopes built here never compare equal. An empty
// payload leaves the optional field unset, and every kind is ramToggleHUD from one fixed source.
ZunoSuiteCommandEnvelope envelopeFor(A target, const QDateTime &when = kNoon, const QString &payload = {})
{
    ZunoSuiteCommandEnvelope envelope;
    envelope.id = QUuid::createUuid();
    envelope.timestamp = when;
    envelope.sourceApp = A::zunoCam;
    envelope.targetApp = target;
    envelope.kind = K::ramToggleHUD;
    if (!payload.isEmpty())
        envelope.payload = payload;
    return envelope;
}

// Backdates the modification time against the real clock. Enqueue's cleanup judges claimed files
// and the single-slot file by this time and not by the number in their names.
void age(const QString &path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// Each test gets a fresh home and a bus rooted at its "base" folder.
class ZunoSuiteCommandFolderTest : public ::testing::Test {
protected:
    ZunoTestHome home;
    // Declared after home, so the home exists before the bus is built from its path.
    ZunoSuiteCommandBus bus { home.filePath("base") };

    // Sorted by name. Plain QDir::Files hides the dot-prefixed claimed files, so callers add
    // QDir::Hidden to prove nothing claimed is left behind.
    QStringList entries(const QDir::Filters filters = QDir::Files) const
    {
        return QDir(bus.commandsDirectory()).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace

TEST_F(ZunoSuiteCommandFolderTest, OneFilePerCommandInAPrivateFolder)
{
    EXPECT_EQ(bus.commandsDirectory(), home.filePath("base/Commands"));
    // With no base given, the bus falls back to a folder under the home's .local/share.
    EXPECT_EQ(ZunoSuiteCommandBus(std::nullopt).commandsDirectory(),
        home.filePath(".local/share/Quarnwell/SuiteTelemetry/Commands"));
    // The folder is created only by the first enqueue.
    EXPECT_FALSE(QFileInfo::exists(bus.commandsDirectory()));

    const auto envelope = envelopeFor(A::zunoRAM);
    ASSERT_TRUE(bus.enqueue(envelope));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(bus.commandsDirectory()).constData(), &info), 0);
    // The folder is created owner-only, with no group or other bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const QStringList files = entries();
    ASSERT_EQ(files.size(), 1);
    // Names follow "<lowercase target>-cmd-<20 digits>-<uuid>.json". Later tests build names with
    // commandFileName from nanosecond times to place files before or after an enqueued one.
    const QRegularExpression name(QRegularExpression::anchoredPattern("zunoram-cmd-[0-9]{20}-"
        + QRegularExpression::escape(ZunoJson::uuidString(envelope.id)) + "\\.json"));
    EXPECT_TRUE(name.match(files.first()).hasMatch()) << files.first().toStdString();
    QFile file(QDir(bus.commandsDirectory()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), envelope.encoded());
    EXPECT_EQ(ZunoSuiteCommandBus::notificationName(A::zunoAgentBrowser),
        "com.quarnwell.suite.command.zunoagentbrowser");
}

TEST_F(ZunoSuiteCommandFolderTest, ConsumeTakesEachCommandOnceOldestFirst)
{
    std::vector<ZunoSuiteCommandEnvelope> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(envelopeFor(A::zunoRAM, kNoon, QString::number(i)));
        ASSERT_TRUE(bus.enqueue(sent.back()));
    }
    // A command for a different target, which consume for this target must neither return nor
    // delete.
    ASSERT_TRUE(bus.enqueue(envelopeFor(A::zunoKill)));
    // Peek shows the oldest and leaves it.
    EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, kNoon, 25), sent[0]);
    EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, kNoon, 25), sent[0]);
    // All three share one timestamp, so the order comes from the file names, which enqueue writes
    // in call order.
    for (const auto &expected : sent)
        EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, kNoon, 25), expected);
    EXPECT_FALSE(bus.consumePendingCommand(A::zunoRAM, kNoon, 25));
    EXPECT_FALSE(bus.peekPendingCommand(A::zunoRAM, kNoon, 25));
    // Another target's command is untouched, and nothing claimed is left behind.
    EXPECT_EQ(entries(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ZunoSuiteCommandFolderTest, FreshnessIsTwentyFiveSecondsEitherWay)
{
    struct Case {
        const char *name;
        qint64 nowAfterTimestampMs;
        bool delivered;
    };
    // The bounds are inclusive and measured in milliseconds: 25000 ms either side is delivered,
    // 25500 ms is not, so a check on whole seconds would fail the 25.5 s rows.
    const Case cases[] = {
        { "25 s old", 25000, true },
        { "25.5 s old", 25500, false },
        { "25 s ahead", -25000, true },
        { "25.5 s ahead", -25500, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = envelopeFor(A::zunoRAM);
        ASSERT_TRUE(bus.enqueue(envelope));
        const QDateTime now = kNoon.addMSecs(c.nowAfterTimestampMs);
        EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, now, 25).has_value(), c.delivered);
        // A stale command is deleted by consume even though it returns nothing.
        EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, now, 25).has_value(), c.delivered);
        // Delivered or dropped, the file is gone.
        EXPECT_TRUE(entries().isEmpty());
    }
}

TEST_F(ZunoSuiteCommandFolderTest, MisaddressedAndBrokenFilesAreDroppedByConsumeOnly)
{
    const QString folder = bus.commandsDirectory();
    // Written ten seconds ago, so they come before the good one.
    const qint64 earlierNs = (QDateTime::currentMSecsSinceEpoch() - 10000) * 1000000;
    const auto misaddressed = envelopeFor(A::zunoKill);
    // The name says one target but the JSON inside is addressed to another, so the name alone
    // cannot be trusted.
    writeFile(folder + "/" + ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, earlierNs, misaddressed.id),
        misaddressed.encoded());
    // Truncated JSON under an otherwise valid name.
    writeFile(folder + "/"
            + ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, earlierNs + 1, QUuid::createUuid()),
        "{\"id\":");
    const auto good = envelopeFor(A::zunoRAM);
    ASSERT_TRUE(bus.enqueue(good));
    // Peek skips both bad files but leaves all three on disk.
    EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, kNoon, 25), good);
    EXPECT_EQ(entries().size(), 3);
    // Consume deletes the bad files it passes over as well as the one it returns.
    EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, kNoon, 25), good);
    EXPECT_TRUE(entries(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ZunoSuiteCommandFolderTest, AFifoADeviceLinkAndAHugeFileAreNoCommands)
{
    const QString folder = bus.commandsDirectory();
    const qint64 earlierNs = (QDateTime::currentMSecsSinceEpoch() - 10000) * 1000000;
    // Names ordered by n, all older than the good command, so each one is tried before it.
    const auto name = [&](int n) {
        return QFile::encodeName(
            folder + "/" + ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, earlierNs + n, QUuid::createUuid()));
    };
    const auto good = envelopeFor(A::zunoRAM);
    ASSERT_TRUE(bus.enqueue(good));
    // Older than the good command, and one in the single slot that is read first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/zunoram-cmd.json").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(name(1).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", name(2).constData()), 0);
    QFile huge(QFile::decodeName(name(3)));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 100 MiB, far past the 1 MiB read cap, so it must be rejected without being read.
    ASSERT_TRUE(huge.resize(100LL * 1024 * 1024));
    huge.close();

    EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, kNoon, 25), good);
    EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, kNoon, 25), good);
    // None of the skipped entries is ever returned as a command.
    EXPECT_FALSE(bus.consumePendingCommand(A::zunoRAM, kNoon, 25));
}

TEST_F(ZunoSuiteCommandFolderTest, TheSingleSlotFileIsReadFirst)
{
    const auto queued = envelopeFor(A::zunoRAM, kNoon, "queued");
    ASSERT_TRUE(bus.enqueue(queued));
    const auto slot = envelopeFor(A::zunoRAM, kNoon, "slot");
    // Written after the queued command, yet returned first, so the slot takes precedence over age.
    writeFile(bus.commandsDirectory() + "/zunoram-cmd.json", slot.encoded());
    EXPECT_EQ(bus.peekPendingCommand(A::zunoRAM, kNoon, 25), slot);
    EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, kNoon, 25), slot);
    EXPECT_EQ(bus.consumePendingCommand(A::zunoRAM, kNoon, 25), queued);
}

TEST_F(ZunoSuiteCommandFolderTest, EnqueueRemovesTheTargetsLeftoversOlderThanAnHour)
{
    const QString folder = bus.commandsDirectory();
    const qint64 twoHoursAgoNs = (QDateTime::currentMSecsSinceEpoch() - 2 * 3600 * 1000) * 1000000;
    const qint64 halfHourAgoNs = (QDateTime::currentMSecsSinceEpoch() - 1800 * 1000) * 1000000;
    const QString old
        = ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, twoHoursAgoNs, QUuid::createUuid());
    const QString recent
        = ZunoSuiteCommandFolder::commandFileName(A::zunoRAM, halfHourAgoNs, QUuid::createUuid());
    const QString otherTarget
        = ZunoSuiteCommandFolder::commandFileName(A::zunoKill, twoHoursAgoNs, QUuid::createUuid());
    // Claimed files carry a leading dot and a ".claimed-" suffix. Both names hold tiny numbers, so
    // only their modification times can set them apart.
    const QString claimed = ".zunoram-cmd-00000000000000000001-X.json.claimed-42-1";
    const QString freshClaimed = ".zunoram-cmd-00000000000000000002-X.json.claimed-42-2";
    for (const QString &name :
        { old, recent, otherTarget, claimed, freshClaimed, QStringLiteral("zunoram-cmd.json") })
        writeFile(folder + "/" + name, "{}");
    age(folder + "/" + claimed, 2 * 3600);
    age(folder + "/zunoram-cmd.json", 2 * 3600);

    // Enqueue removes old files for its own target. Here it removes "old" (its name is two hours
    // old), "claimed" and the slot file (their modification times are two hours old).
    ASSERT_TRUE(bus.enqueue(envelopeFor(A::zunoRAM)));
    const QStringList left = entries(QDir::Files | QDir::Hidden);
    // Four remain: recent, otherTarget (old but for another target), freshClaimed, and the file
    // just enqueued.
    EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString();
    for (const QString &kept : { recent, otherTarget, freshClaimed })
        EXPECT_TRUE(left.contains(kept)) << kept.toStdString();
}

// What enqueue writes, the target reads: an envelope past the shared reader's cap of 1 MiB (a long
// payload, or one of quotes, each written as two bytes) is not written, and the failure says why.
TEST_F(ZunoSuiteCommandFolderTest, AnEnvelopeIsWrittenOnlyWhenItsTargetCouldReadIt)
{
    constexpr qsizetype kCap = 1024 * 1024;
    ZunoSuiteCommandFolder folder(home.filePath("base"));
    // The encoded size with an empty payload string. A payload of n plain characters encodes to
    // bare + n bytes, so "at the cap" is exactly 1,048,576 bytes.
    const qsizetype bare = envelopeFor(A::zunoRAM, kNoon, QStringLiteral("x")).encoded().size() - 1;
    const struct {
        const char *name;
        QString payload;
        bool written;
    } rows[] = {
        { "a byte under the cap", QString(kCap - 1 - bare, u'a'), true },
        { "at the cap", QString(kCap - bare, u'a'), true },
        { "a byte over the cap", QString(kCap + 1 - bare, u'a'), false },
        { "quotes, within the cap as text but not as JSON", QString(kCap / 2 + 1, u'"'), false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ZunoSuiteCommandEnvelope envelope = envelopeFor(A::zunoRAM, kNoon, row.payload);
        QString failure;
        EXPECT_EQ(folder.enqueue(envelope, &failure), row.written);
        EXPECT_EQ(
            folder.consume(A::zunoRAM, kNoon, 25), row.written ? std::optional(envelope) : std::nullopt);
        EXPECT_EQ(
            failure.contains(QStringLiteral("is larger than 1048576 bytes, so its target could not read it")),
            !row.written)
            << failure.toStdString();
        EXPECT_TRUE(entries().isEmpty());
    }
}
