/*
 * Tests ZunoProcessRunner::run, which launches an executable and returns its exit code and stdout
 * and stderr bytes, and the messages of ZunoProcessError. Most cases run a /bin/sh -c script
 * through the shell helper so the script plays the child; others call /usr/bin/env, /bin/pwd or
 * ZunoChildProcess directly. The checks cover the output tail, exit codes and signals, UTF-8
 * repair, streamed output, environment merging, the working directory, launch errors as
 * std::system_error, and cancellation before, during and after launch. The environment test
 * changes process-wide variables and puts them back at its end.
 */
#include "ZunoProcessRunner.h"

#include "ZunoChildProcess.h"
#include "ZunoLanguage.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kShell = QStringLiteral("/bin/sh");

// The two nullopt arguments leave the working directory and the extra environment unset, as the
// tests that fill those positions show; captureFullStdout false keeps only the tail of stdout.
ZunoProcessResult shell(const QString &script, bool captureFullStdout = false)
{
    return ZunoProcessRunner::run(
        kShell, { QStringLiteral("-c"), script }, std::nullopt, std::nullopt, captureFullStdout);
}

// 100,000 bytes that differ along their length, so a wrong tail shows.
QByteArray pattern()
{
    QByteArray bytes;
    bytes.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        bytes.append(char('a' + (i * 7 + i / 251) % 26));
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    // EXPECT rather than ASSERT because the helper returns a value; a failed open is recorded and
    // the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The name is taken before `file` is destroyed, and its destructor closes the file and flushes
    // what was written.
    return file.fileName();
}

} // namespace

TEST(ZunoProcessRunner, KeepsTheTailOfLargeOutputUnlessAskedForAll)
{
    QTemporaryDir dir;
    const QByteArray data = pattern();
    const QString file = writeFile(dir, QStringLiteral("data"), data);
    // Each stream gets all 100,000 bytes; the single quotes keep a temporary path with spaces as
    // one word.
    const QString both = QStringLiteral("cat '%1'; cat '%1' >&2").arg(file);

    const ZunoProcessResult tail = shell(both, false);
    EXPECT_EQ(tail.exitCode, 0);
    // right() yields the last kTailLimit bytes, or the whole array if the limit is larger.
    EXPECT_EQ(tail.stdout, data.right(ZunoProcessRunner::kTailLimit));
    EXPECT_EQ(tail.stderr, data.right(ZunoProcessRunner::kTailLimit));

    const ZunoProcessResult full = shell(both, true);
    EXPECT_EQ(full.stdout, data);
    // The flag widens stdout only.
    EXPECT_EQ(full.stderr, data.right(ZunoProcessRunner::kTailLimit)) << "standard error is always bounded";
}

TEST(ZunoProcessRunner, ExitStatusIsReturnedNotThrown)
{
    struct Case {
        const char *script;
        int exitCode;
        QByteArray stdout;
        QByteArray stderr;
    };
    // A nonzero exit comes back in the result and is not thrown, with the exact bytes of each
    // stream.
    const Case cases[] = {
        { "exit 0", 0, {}, {} }, { "echo out; echo oops >&2; exit 3", 3, "out\n", "oops\n" },
        { "exit 255", 255, {}, {} }, { "kill -KILL $$", SIGKILL, {}, {} }, // ended by a signal: its number
    };
    for (const Case &c : cases) {
        const ZunoProcessResult result = shell(QString::fromUtf8(c.script));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.stdout, c.stdout) << c.script;
        EXPECT_EQ(result.stderr, c.stderr) << c.script;
    }
}

TEST(ZunoProcessRunner, InvalidUtf8IsKeptAsBytesAndRepairedInTheStrings)
{
    // \377 is the byte 0xff, never valid UTF-8; \303 opens a two-byte sequence that never ends.
    const ZunoProcessResult result = shell(QStringLiteral("printf 'a\\377b'; printf '\\303' >&2"));
    // The literal is split because "\xffb" would be read as a single hex escape.
    EXPECT_EQ(result.stdout,
        QByteArray("a\xff"
                   "b"));
    // The bytes stay raw, while the string accessors put U+FFFD in place of each bad sequence.
    EXPECT_EQ(result.stdoutString(), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(result.stderrString(), QStringLiteral("\uFFFD"));
}

TEST(ZunoProcessRunner, OnOutputGetsChunksThatAreValidUtf8OnTheirOwn)
{
    // The child writes "ok", waits until the test has seen it, then writes a lone invalid byte: two
    // chunks for certain. The first is passed on, the second only stored.
    QTemporaryDir dir;
    // The named pipe is a one-shot gate: the child's read blocks until the callback writes a line
    // into it.
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("go")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QStringList seen;
    // After the script, "sh" becomes $0 and the pipe path $1.
    const ZunoProcessResult result = ZunoProcessRunner::run(kShell,
        { QStringLiteral("-c"), QStringLiteral("printf 'ok ğ\\n'; read x < \"$1\"; printf '\\377'"),
            QStringLiteral("sh"), QFile::decodeName(fifo) },
        std::nullopt, std::nullopt, false, nullptr, [&](const QString &text) {
            seen << text;
            // Only the first chunk ends in a newline, so the gate is opened once.
            if (text.endsWith(QLatin1Char('\n'))) {
                QFile go(QFile::decodeName(fifo));
                ASSERT_TRUE(go.open(QIODevice::WriteOnly));
                go.write("\n");
            }
        });
    // The 0xff chunk is not passed to the callback; it appears only in the stored bytes.
    EXPECT_EQ(seen, QStringList { QStringLiteral("ok ğ\n") });
    EXPECT_EQ(result.stdout, QByteArray("ok ğ\n\xff"));
}

TEST(ZunoProcessRunner, EnvironmentIsMergedOverTheParents)
{
    // Both the value and whether LANG was set are saved, so an empty LANG and an unset one are
    // restored differently.
    const QByteArray savedLang = qgetenv("LANG");
    const bool hadLang = qEnvironmentVariableIsSet("LANG");
    qputenv("ZUNO_PARENT_MARK", "kept");
    qputenv("LANG", "tr_TR.UTF-8");
    const ZunoProcessResult result
        = ZunoProcessRunner::run(QStringLiteral("/usr/bin/env"), { QStringLiteral("-0") }, std::nullopt,
            std::map<QString, QString> { { QStringLiteral("LANG"), QStringLiteral("C") } });
    ASSERT_EQ(result.exitCode, 0);
    QSet<QString> childEnvironment;
    for (const QByteArray &entry : result.stdout.split('\0')) {
        if (!entry.isEmpty())
            childEnvironment.insert(QString::fromLocal8Bit(entry));
    }
    // The expected set is the parent's whole environment with only LANG replaced, so
    // ZUNO_PARENT_MARK must reach the child too: the map is merged, not substituted.
    QProcessEnvironment expected = QProcessEnvironment::systemEnvironment();
    expected.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    const QStringList expectedList = expected.toStringList();
    EXPECT_EQ(childEnvironment, QSet<QString>(expectedList.begin(), expectedList.end()));

    // Without an environment the parent's is inherited as it is.
    EXPECT_EQ(shell(QStringLiteral("printf '%s|%s' \"$LANG\" \"$ZUNO_PARENT_MARK\"")).stdoutString(),
        QStringLiteral("tr_TR.UTF-8|kept"));
    qunsetenv("ZUNO_PARENT_MARK");
    if (hadLang)
        qputenv("LANG", savedLang);
    else
        qunsetenv("LANG");
}

TEST(ZunoProcessRunner, WorkingDirectoryOnlyWhenGiven)
{
    QTemporaryDir dir;
    // The canonical path is compared because pwd -P resolves symlinks that the temporary path may
    // go through.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(ZunoProcessRunner::run(QStringLiteral("/bin/pwd"), { QStringLiteral("-P") }, dir.path())
                  .stdoutString(),
        canonical + QLatin1Char('\n'));
    // Without a working directory the child starts in the test process's current directory.
    EXPECT_EQ(ZunoProcessRunner::run(QStringLiteral("/bin/pwd"), { QStringLiteral("-P") }).stdoutString(),
        QDir::current().canonicalPath() + QLatin1Char('\n'));
}

TEST(ZunoProcessRunner, LaunchFailuresAreThePlatformsErrors)
{
    QTemporaryDir dir;
    // A newly written file has no execute bit, so launching it fails with EACCES despite the
    // shebang.
    const QString notExecutable = writeFile(dir, QStringLiteral("plain"), "#!/bin/sh\necho hi\n");
    struct Case {
        QString executable;
        std::optional<QString> workingDirectory;
        int error;
    };
    // A missing working directory also gives ENOENT, the same code as a missing executable.
    const Case cases[] = {
        { dir.filePath(QStringLiteral("missing-tool")), std::nullopt, ENOENT },
        { notExecutable, std::nullopt, EACCES },
        { dir.path(), std::nullopt, EACCES }, // a folder
        { kShell, dir.filePath(QStringLiteral("no-such-folder")), ENOENT },
    };
    for (const Case &c : cases) {
        try {
            // Returning at all counts as a failure; only the errno carried by std::system_error is
            // compared.
            ZunoProcessRunner::run(
                c.executable, { QStringLiteral("-c"), QStringLiteral("true") }, c.workingDirectory);
            ADD_FAILURE() << "launched " << c.executable.toStdString();
        } catch (const std::system_error &error) {
            EXPECT_EQ(error.code().value(), c.error) << c.executable.toStdString() << ": " << error.what();
        }
    }
}

TEST(ZunoProcessRunner, CancelBeforeTheRunStartsNoChild)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const auto cancellation = std::make_shared<ZunoProcessCancellation>();
    cancellation->cancel();
    EXPECT_TRUE(cancellation->isCancelled());
    // The same token is reused, so the second pass shows the cancelled state stays set.
    for (int run = 0; run < 2; ++run) { // once cancelled, every later run throws at once
        try {
            ZunoProcessRunner::run(kShell, { QStringLiteral("-c"), QStringLiteral("touch '%1'").arg(marker) },
                std::nullopt, std::nullopt, false, cancellation);
            ADD_FAILURE() << "no error";
        } catch (const ZunoProcessError &error) {
            EXPECT_EQ(error.kind(), ZunoProcessError::Kind::cancelled);
        }
    }
    // The missing marker proves the script never ran, not just that the call threw.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ZunoProcessRunner, CancelMidRunStopsTheChildAndDoesNotWaitForItsChildren)
{
    // The shell leaves a long sleep behind that keeps the output pipe open; the call must still
    // return once the shell has ended.
    const auto cancellation = std::make_shared<ZunoProcessCancellation>();
    // The promise carries the pid of the background sleep, printed by echo $!.
    std::promise<qint64> started;
    auto run = std::async(std::launch::async, [&] {
        return ZunoProcessRunner::run(kShell,
            { QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; wait") }, std::nullopt, std::nullopt,
            false, cancellation, [&, once = false](const QString &text) mutable {
                if (!once)
                    started.set_value(text.trimmed().toLongLong());
                once = true;
            });
    });
    auto startedFuture = started.get_future();
    ASSERT_EQ(startedFuture.wait_for(zunoTestTime(60s)), std::future_status::ready);
    const qint64 orphan = startedFuture.get();
    cancellation->cancel();
    // Returning while the sleep still holds the stdout pipe open shows the run stops waiting once
    // the shell itself has ended.
    ASSERT_EQ(run.wait_for(zunoTestTime(120s)), std::future_status::ready);
    try {
        run.get();
        ADD_FAILURE() << "no error";
    } catch (const ZunoProcessError &error) {
        EXPECT_EQ(error.kind(), ZunoProcessError::Kind::cancelled);
    }
    // Cancellation stops only the shell, so the sleep is killed here; the guard skips a pid of 0,
    // for which kill would signal the whole process group.
    if (orphan > 0)
        ::kill(pid_t(orphan), SIGKILL);
}

TEST(ZunoProcessRunner, AttachAfterCancelTerminatesARunningChild)
{
    // The child is launched outside run, so the token is already cancelled when attach sees it.
    const auto child = std::make_shared<ZunoChildProcess>();
    ZunoChildProcess::Options options;
    options.executable = QStringLiteral("/bin/sleep");
    options.arguments = { QStringLiteral("600") };
    child->launch(options);
    ASSERT_TRUE(child->isRunning());

    ZunoProcessCancellation cancellation;
    cancellation.cancel();
    cancellation.attach(child);
    // waitForExit gives the signal number, so SIGTERM shows that attach to a cancelled token stops
    // the child at once.
    EXPECT_EQ(child->waitForExit(), SIGTERM);
    EXPECT_FALSE(child->isRunning());
    cancellation.cancel(); // nothing left to stop; no signal to a reaped id
}

TEST(ZunoProcessError, Descriptions)
{
    ZunoTestHome home;
    // A message of only whitespace falls back to the generic text with the code; otherwise the
    // trimmed message is used.
    EXPECT_EQ(ZunoProcessError::nonZeroExit(2, QStringLiteral("  \n")).localizedDescription(),
        QStringLiteral("Process exited with code 2."));
    EXPECT_EQ(ZunoProcessError::nonZeroExit(-1, {}).localizedDescription(),
        QStringLiteral("Process exited with code -1."));
    EXPECT_EQ(ZunoProcessError::nonZeroExit(1, QStringLiteral("\n fatal: no repo \n")).localizedDescription(),
        QStringLiteral("fatal: no repo"));

    // The language is set before the localized strings are built.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    EXPECT_EQ(ZunoProcessError::binaryNotFound(QStringLiteral("ffmpeg")).localizedDescription(),
        QStringLiteral("Required executable 'ffmpeg' was not found."));
    EXPECT_EQ(ZunoProcessError::cancelled().localizedDescription(), QStringLiteral("Operation cancelled."));
    EXPECT_STREQ(ZunoProcessError::cancelled().what(), "Operation cancelled.");

    ZunoLanguages::setCurrent(ZunoLanguage::tr);
    EXPECT_EQ(ZunoProcessError::binaryNotFound(QStringLiteral("ffmpeg")).localizedDescription(),
        QStringLiteral("Gerekli 'ffmpeg' aracı bulunamadı."));
    EXPECT_EQ(ZunoProcessError::cancelled().localizedDescription(), QStringLiteral("İşlem iptal edildi."));
    // The generic exit text stays English even with Turkish selected.
    EXPECT_EQ(ZunoProcessError::nonZeroExit(2, {}).localizedDescription(),
        QStringLiteral("Process exited with code 2."));
}
