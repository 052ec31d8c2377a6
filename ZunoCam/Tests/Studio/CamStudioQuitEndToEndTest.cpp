// End to end with the real services, through StudioDemo, which starts and quits as the studio does: a
// recording ended by SIGTERM is finished into a playable MP4 before the process exits, a quit held by
// a stalled disk is still over within its bound, a document that
// cannot be saved (a file-size limit, a folder that cannot be made) is said at the quit, a recording
// that failed or was cut short ends the run with a failure, and a remote on 127.0.0.1 only announces
// that address.
#include "CameraVideoRecorder.h"
#include "RecorderTestSupport.h"
#include "RemoteTestClient.h"
#include "ZunoCamStartup.h"
#include "ZunoDefaults.h"
#include "ZunoFileGate.h"
#include "ZunoLanguage.h"
#include "ZunoTestTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#include <sys/resource.h>

namespace {

QString studioDemo()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("StudioDemo"));
}

// StudioDemo on the offscreen platform with its home, data, cache and temporary folders in `home`.
void prepare(QProcess &demo, const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    demo.setProcessEnvironment(environment);
}

// Reads standard output until what was read is `seen`, within `limitMs` in all (stretched by the
// scale): false when the demo ends, goes quiet, or keeps talking past the deadline first.
bool readUntil(QProcess &demo, QByteArray &output, const std::function<bool(const QByteArray &)> &seen,
    int limitMs = 30000)
{
    const QDeadlineTimer deadline(zunoTestMs(limitMs));
    while (!seen(output)) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !demo.waitForReadyRead(static_cast<int>(left)))
            return false;
        output += demo.readAllStandardOutput();
    }
    return true;
}

bool readUntil(QProcess &demo, QByteArray &output, const QByteArray &text)
{
    return readUntil(demo, output, [&](const QByteArray &read) { return read.contains(text); });
}

// The most seconds the demo said it has recorded, 0 before it said any. It says a second only when it
// sees it, so a busy machine may skip one ("recorded 2 s", then "recorded 4 s").
int recordedSeconds(const QByteArray &output)
{
    int seconds = 0;
    QRegularExpressionMatchIterator said
        = QRegularExpression(QStringLiteral("^recorded (\\d+) s$"), QRegularExpression::MultilineOption)
              .globalMatch(QString::fromUtf8(output));
    while (said.hasNext())
        seconds = std::max(seconds, said.next().captured(1).toInt());
    return seconds;
}

// Starts StudioDemo with its remote on 127.0.0.1 only and reads its output up to the address line;
// the port, or 0 when it did not get there (`output` then holds what it said).
quint16 startLoopbackRemote(QProcess &demo, const QTemporaryDir &home, QByteArray &output)
{
    prepare(demo, home);
    const quint16 port = freeLoopbackPort();
    demo.start(
        studioDemo(), { QStringLiteral("--remote"), QString::number(port), QStringLiteral("--loopback") });
    if (!demo.waitForStarted(zunoTestMs(20000)) || !readUntil(demo, output, "address: "))
        return 0;
    return port;
}

// The demo ended by itself, with the unsaved document's exit code and a line that says so.
void expectUnsavedQuit(QProcess &demo)
{
    const QByteArray errors = demo.readAllStandardError();
    ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(demo.exitCode(), ZunoCamStartup::kUnsavedExitCode) << errors.toStdString();
    EXPECT_TRUE(errors.contains("StudioDemo: quitting with unsaved changes: Studio document not saved"))
        << errors.toStdString();
}

} // namespace

TEST(StudioQuitEndToEndTest, SigtermDuringARecordingFinishesTheFile)
{
    const QString videos = CameraVideoRecorder::defaultOutputDirectory();
    QDir(videos).removeRecursively();

    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(environment);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(studioDemo(),
        { QStringLiteral("--camera"), QStringLiteral("pattern"), QStringLiteral("--record"),
            QStringLiteral("0") });
    ASSERT_TRUE(demo.waitForStarted(zunoTestMs(20000)));

    QByteArray output;
    ASSERT_TRUE(readUntil(
        demo, output, [](const QByteArray &read) { return recordedSeconds(read) >= 3; }, 60000))
        << output.toStdString();
    const int seconds = recordedSeconds(output);
    ASSERT_EQ(::kill(static_cast<pid_t>(demo.processId()), SIGTERM), 0);
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(60000)));
    output += demo.readAllStandardOutput();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(demo.exitCode(), 0);
    EXPECT_TRUE(output.contains("Finishing the recording before quitting")) << output.toStdString();

    const QStringList files = QDir(videos).entryList({ QStringLiteral("*.mp4") }, QDir::Files, QDir::Time);
    ASSERT_EQ(files.size(), 1) << output.toStdString();
    const RecorderProbe probe = probeRecording(QDir(videos).filePath(files.first()), 0, 0);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codecName, QStringLiteral("h264"));
    EXPECT_EQ(probe.width, 1280);
    EXPECT_EQ(probe.height, 720);
    EXPECT_GE(probe.durationSeconds, 2.5);
    EXPECT_LE(probe.durationSeconds, seconds + 3.0) << "said " << seconds << " s before the signal";
}

// A quit of the studio's own (after a second of recording, as the window's Quit would) while the
// recording's file is still being made on a stalled disk (its creation held 60 s): the recording's
// finish waits on that disk, yet the studio is gone within its quit's bound (shortened here, stretched
// by the scale), measured from the quit, with no signal to end it.
TEST(StudioQuitEndToEndTest, AQuitHeldByAStalledDiskIsOverWithinItsBound)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess demo;
    prepare(demo, home);
    const int boundMs = std::min(zunoTestMs(4000), 10000);
    QProcessEnvironment environment = demo.processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZunoHoldRecordingCreate.so")));
    environment.insert(QStringLiteral("ZUNO_HOLD_RECORDING_CREATE_MS"), QStringLiteral("60000"));
    // A sanitized build's runtime would refuse a preload that comes before it, and with a log file of
    // its own it crashes at start through the preload: its reports go to stderr here, which this test
    // shows when it fails.
    QStringList sanitizerOptions
        = environment.value(QStringLiteral("ASAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
    sanitizerOptions.removeIf(
        [](const QString &option) { return option.startsWith(QStringLiteral("log_path=")); });
    sanitizerOptions.append(QStringLiteral("verify_asan_link_order=0"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions.join(u':'));
    environment.insert(QString::fromLatin1(ZunoCamStartup::kQuitBoundVariable), QString::number(boundMs));
    demo.setProcessEnvironment(environment);
    demo.start(studioDemo(),
        { QStringLiteral("--camera"), QStringLiteral("pattern"), QStringLiteral("--record"),
            QStringLiteral("1") });
    ASSERT_TRUE(demo.waitForStarted(zunoTestMs(20000)));
    QByteArray output;
    ASSERT_TRUE(readUntil(demo, output, "toast: Recording MP4 started.")) << output.toStdString();

    // The demo quits a second after it said so.
    const QDeadlineTimer bound(1000 + boundMs);
    const bool ended = demo.waitForFinished(int(std::max<qint64>(bound.remainingTime(), 1)));
    if (!ended) {
        demo.kill();
        demo.waitForFinished(zunoTestMs(5000));
    }
    output += demo.readAllStandardOutput();
    const QByteArray errors = demo.readAllStandardError();
    ASSERT_TRUE(ended) << "still running " << boundMs << " ms after the quit\n"
                       << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains("Finishing the recording before quitting")) << output.toStdString();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << errors.toStdString();
}

// A quit during a recording while another program (the studio of the user's other desktop session,
// stuck on a stalled disk) keeps the settings lock past the quit's bound: the language chosen at start
// cannot be saved. The quit finishes the recording, gives that save up at its deadline, says so and
// ends by itself with the unsaved code within its bound (shortened here), not by the forced end.
TEST(StudioQuitEndToEndTest, ASettingsLockHeldPastTheQuitEndsItUnsavedAndSaysSo)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString settings = home.filePath(QStringLiteral(".config/Quarnwell/ZunoCam.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    const ZunoFileGate::Lock held = ZunoFileGate::lock(settings + QStringLiteral(".lock"), {});
    ASSERT_TRUE(held) << held.reason().toStdString();
    QProcess demo;
    prepare(demo, home);
    QProcessEnvironment environment = demo.processEnvironment();
    environment.insert(QString::fromLatin1(ZunoCamStartup::kQuitBoundVariable),
        QString::number(std::min(zunoTestMs(4000), 10000)));
    demo.setProcessEnvironment(environment);
    demo.start(studioDemo(),
        { QStringLiteral("--camera"), QStringLiteral("pattern"), QStringLiteral("--record"),
            QStringLiteral("0"), QStringLiteral("--language"), QStringLiteral("tr") });
    ASSERT_TRUE(demo.waitForStarted(zunoTestMs(20000)));
    QByteArray output;
    ASSERT_TRUE(readUntil(
        demo, output, [](const QByteArray &read) { return recordedSeconds(read) >= 1; }, 60000))
        << output.toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(demo.processId()), SIGTERM), 0);
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(30000)));
    output += demo.readAllStandardOutput();
    const QByteArray errors = demo.readAllStandardError();
    const std::string both = output.toStdString() + errors.toStdString();
    ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit) << "ended by the forced end: " << both;
    EXPECT_EQ(demo.exitCode(), ZunoCamStartup::kUnsavedExitCode) << both;
    EXPECT_TRUE(
        errors.contains("StudioDemo: quitting with settings changes not saved to " + settings.toUtf8()))
        << both;
    EXPECT_TRUE(output.contains("file: ")) << "the recording was not finished first: " << both;
}

// Which of the studio's stores another program (the studio of the user's other desktop session, stuck
// on a stalled disk) holds through a SIGTERM quit, and whether it lets go while the quit's budget for
// its stores lasts (at half the quit's bound, past any share of it one store had alone).
struct HeldStoreRow {
    const char *name;
    bool document;
    bool settings;
    bool letGo;
};

void PrintTo(const HeldStoreRow &row, std::ostream *out)
{
    *out << row.name;
}

class StudioQuitHeldStore : public ::testing::TestWithParam<HeldStoreRow> { };

// Every store the quit saves draws on one budget: a lock let go within it is saved; one held past it
// is given up in time for the quit to name it on stderr and end by itself with the unsaved code, within
// its bound (shortened here), never by the forced end.
TEST_P(StudioQuitHeldStore, IsSavedWhenLetGoInTimeAndNamedWhenNot)
{
    const HeldStoreRow &row = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documentFolder = home.filePath(QStringLiteral(".local/share/ZunoCam"));
    const QString document = documentFolder + QStringLiteral("/zunocam-store.json");
    const QString settings = home.filePath(QStringLiteral(".config/Quarnwell/ZunoCam.conf"));
    ASSERT_TRUE(QDir().mkpath(documentFolder));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    std::optional<ZunoFileGate::Lock> documentLock;
    std::optional<ZunoFileGate::Lock> settingsLock;
    if (row.document) {
        documentLock = ZunoFileGate::lock(documentFolder + QStringLiteral("/.zunocam-store.json.lock"), {});
        ASSERT_TRUE(*documentLock) << documentLock->reason().toStdString();
    }
    if (row.settings) {
        settingsLock = ZunoFileGate::lock(settings + QStringLiteral(".lock"), {});
        ASSERT_TRUE(*settingsLock) << settingsLock->reason().toStdString();
    }

    // The remote's port is a document change, the language chosen at start a settings change; the
    // phone's command below another document change.
    QProcess demo;
    prepare(demo, home);
    const int boundMs = std::min(zunoTestMs(6000), 10000);
    QProcessEnvironment environment = demo.processEnvironment();
    environment.insert(QString::fromLatin1(ZunoCamStartup::kQuitBoundVariable), QString::number(boundMs));
    demo.setProcessEnvironment(environment);
    const quint16 port = freeLoopbackPort();
    demo.start(studioDemo(),
        { QStringLiteral("--remote"), QString::number(port), QStringLiteral("--loopback"),
            QStringLiteral("--language"), QStringLiteral("tr") });
    ASSERT_TRUE(demo.waitForStarted(zunoTestMs(20000)));
    QByteArray output;
    ASSERT_TRUE(readUntil(demo, output, "address: ")) << output.toStdString();
    const QByteArray body = R"({"command":"font_up","delta":4})";
    const HttpAnswer answer = exchange(port,
        "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(answer.status, 200) << answer.head.toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(demo.processId()), SIGTERM), 0);
    if (row.letGo) {
        // The other program's hold is what this row is about: it lasts half the quit's bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(boundMs / 2));
        documentLock.reset();
        settingsLock.reset();
    }
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(30000)));
    output += demo.readAllStandardOutput();
    const QByteArray errors = demo.readAllStandardError();
    const std::string both = output.toStdString() + errors.toStdString();
    ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit) << "ended by the forced end: " << both;
    const bool documentUnsaved = row.document && !row.letGo;
    const bool settingsUnsaved = row.settings && !row.letGo;
    EXPECT_EQ(demo.exitCode(), documentUnsaved || settingsUnsaved ? ZunoCamStartup::kUnsavedExitCode : 0)
        << both;
    // Named, and why: its writer gave the lock up at the end of the budget, in time to say so. The
    // holder is any program, and the time it held the lock the whole wait, from the first save that met
    // it (at the start) through the quit's own wait for its stores, however little the last try waited.
    const QByteArray documentNamed
        = "StudioDemo: quitting with unsaved changes: Studio document not saved: its lock file "
        + documentFolder.toUtf8() + "/.zunocam-store.json.lock was held by another program for ";
    EXPECT_EQ(errors.contains(documentNamed), documentUnsaved) << both;
    if (documentUnsaved) {
        const qsizetype at = errors.indexOf(documentNamed) + documentNamed.size();
        const QByteArray said = errors.mid(at, errors.indexOf(" ms", at) - at);
        EXPECT_GE(said.toLongLong(), boundMs / 2) << "a hold said shorter than the quit waited: " << both;
    }
    EXPECT_EQ(errors.contains("StudioDemo: quitting with settings changes not saved to " + settings.toUtf8()),
        settingsUnsaved)
        << both;

    QFile saved(document);
    ASSERT_EQ(saved.open(QIODevice::ReadOnly), !documentUnsaved) << both;
    if (!documentUnsaved) {
        const QJsonObject teleprompter = QJsonDocument::fromJson(saved.readAll())
                                             .object()
                                             .value(QStringLiteral("teleprompter"))
                                             .toObject();
        EXPECT_EQ(teleprompter.value(QStringLiteral("fontSize")).toDouble(), 28) << "the phone's change";
        EXPECT_EQ(teleprompter.value(QStringLiteral("remoteControlPort")).toInt(), port);
    }
    EXPECT_EQ(ZunoDefaults(settings).string(QString::fromLatin1(ZunoLanguages::kDefaultsKey)),
        settingsUnsaved ? QString() : QStringLiteral("tr"))
        << both;
}

INSTANTIATE_TEST_SUITE_P(Stores, StudioQuitHeldStore,
    ::testing::Values(HeldStoreRow { "DocumentHeldPastTheQuit", true, false, false },
        HeldStoreRow { "SettingsHeldPastTheQuit", false, true, false },
        HeldStoreRow { "BothHeldPastTheQuit", true, true, false },
        HeldStoreRow { "DocumentLetGoWithinTheBudget", true, false, true },
        HeldStoreRow { "SettingsLetGoWithinTheBudget", false, true, true },
        HeldStoreRow { "BothLetGoWithinTheBudget", true, true, true }),
    [](const ::testing::TestParamInfo<HeldStoreRow> &info) { return std::string(info.param.name); });

TEST(StudioQuitEndToEndTest, UnderAFileSizeLimitTheSavesFailAndTheQuitSaysSo)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess demo;
    prepare(demo, home);
    demo.setChildProcessModifier([] {
        // The default action, whatever this test does with the signal: the demo must ignore it itself.
        std::signal(SIGXFSZ, SIG_DFL);
        // Room for a few log lines, not for the document.
        const rlimit limit { 2048, 2048 };
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    demo.start(studioDemo(), { QStringLiteral("--persist"), QStringLiteral("3") });
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(60000)));
    expectUnsavedQuit(demo);
    EXPECT_TRUE(demo.readAllStandardOutput().contains("persist: 3 saves"));

    // Every log line is whole: the write that reached the limit was cut back, not left torn.
    QDirIterator logs(
        home.path(), { QStringLiteral("*.log") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int found = 0;
    while (logs.hasNext()) {
        QFile log(logs.next());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray content = log.readAll();
        EXPECT_TRUE(content.isEmpty() || content.endsWith('\n')) << log.fileName().toStdString();
        ++found;
    }
    EXPECT_GT(found, 0);
}

TEST(StudioQuitEndToEndTest, SigtermWithAFailedSaveSaysTheDocumentIsUnsaved)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A file where the document's folder belongs: every save fails.
    const QString documentFolder = home.filePath(QStringLiteral(".local/share/ZunoCam"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(documentFolder).path()));
    QFile blocker(documentFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess demo;
    QByteArray output;
    const quint16 port = startLoopbackRemote(demo, home, output);
    ASSERT_NE(port, 0) << output.toStdString();

    // A change from the phone: saved at once, and the save fails.
    const QByteArray body = R"({"command":"font_up","delta":4})";
    const HttpAnswer answer = exchange(port,
        "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(answer.status, 200) << answer.head.toStdString();
    ASSERT_TRUE(readUntil(demo, output, "Could not save your scripts and settings")) << output.toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(demo.processId()), SIGTERM), 0);
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(30000)));
    expectUnsavedQuit(demo);
}

// Under a file-size limit the recording cannot be what was asked, while the document and the logs
// still fit: nothing recorded (64 KiB), or a file the recorder stopped at the limit (2 MiB). The toast
// says so, and so must the exit status.
// stderr says what the error toast said: the one cause, in the same words.
TEST(StudioQuitEndToEndTest, ARecordingThatFailedOrWasCutShortEndsTheRunWithAFailure)
{
    const struct {
        rlim_t bytes;
        const char *toast;
    } rows[] = {
        { 64 * 1024,
            "The recording failed: the file reached the largest size allowed. Nothing was recorded." },
        { 2 * 1024 * 1024, "The recording was stopped because the file reached its size limit. Saved MP4: " },
    };
    for (const auto &row : rows) {
        const rlim_t bytes = row.bytes;
        SCOPED_TRACE(bytes);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess demo;
        prepare(demo, home);
        demo.setChildProcessModifier([bytes] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit { bytes, bytes };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        demo.start(studioDemo(),
            { QStringLiteral("--camera"), QStringLiteral("pattern"), QStringLiteral("--record"),
                QStringLiteral("20") });
        ASSERT_TRUE(demo.waitForFinished(zunoTestMs(60000)));
        const QByteArray output = demo.readAllStandardOutput();
        const QByteArray errors = demo.readAllStandardError();
        const std::string both = output.toStdString() + errors.toStdString();
        ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit) << both;
        EXPECT_EQ(demo.exitCode(), 1) << both;
        QByteArray toast;
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("toast: ") && line.endsWith(" [error]"))
                toast = line.mid(7, line.size() - 7 - 8);
        }
        EXPECT_TRUE(toast.startsWith(row.toast)) << both;
        EXPECT_TRUE(errors.contains("StudioDemo: " + toast + "\n")) << both;
        EXPECT_FALSE(errors.contains("unsaved changes")) << "the failure is the recording's: " << both;
    }
}

// With --loopback the remote listens on 127.0.0.1 alone: every address the run announces (toast,
// remote and address lines) is that one, never the LAN address a phone could not reach.
TEST(StudioQuitEndToEndTest, ALoopbackRemoteAnnouncesTheAddressItServes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess demo;
    QByteArray output;
    const quint16 port = startLoopbackRemote(demo, home, output);
    ASSERT_NE(port, 0) << output.toStdString();
    // Served there.
    ASSERT_EQ(exchange(port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").status, 200);
    ASSERT_EQ(::kill(static_cast<pid_t>(demo.processId()), SIGTERM), 0);
    ASSERT_TRUE(demo.waitForFinished(zunoTestMs(30000)));
    output += demo.readAllStandardOutput();
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    const QByteArray served = "http://127.0.0.1:" + QByteArray::number(port);
    int announced = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.contains("http://"))
            continue;
        ++announced;
        EXPECT_TRUE(line.endsWith(served)) << line.toStdString();
    }
    EXPECT_TRUE(output.contains("toast: LAN Remote active: " + served)) << output.toStdString();
    EXPECT_TRUE(output.contains("remote: running " + served)) << output.toStdString();
    EXPECT_TRUE(output.contains("address: " + served)) << output.toStdString();
    EXPECT_GE(announced, 3);
}
