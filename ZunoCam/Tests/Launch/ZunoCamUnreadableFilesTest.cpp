// Starts the studio with a FIFO where it reads a file of the user's at start: it must not wait on it,
// but log the refusal naming the file, show its window and end on SIGTERM.

#include "ZunoCamXDisplay.h"
#include "ZunoPrivateBus.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoTestTimeouts.h"
#include "ZunoWaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <ostream>

namespace {

// One file that the studio reads at start, replaced here by a FIFO.
struct Case {
    const char *name;
    QString file; // below XDG_DATA_HOME
    // Passed to the studio as LANGUAGE; "de" makes the studio look for the German pack that the
    // first case replaces.
    QString language;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ZunoCamUnreadableFiles : public ::testing::TestWithParam<Case> { };

TEST_P(ZunoCamUnreadableFiles, StartGoesOnAndTheFileIsNamed)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display (the test session starts Xvfb)";
    const QString studio = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZunoCam"));
    ASSERT_TRUE(QFileInfo(studio).isExecutable()) << qPrintable(studio);
    XDisplay display;
    ASSERT_TRUE(display.ok());
    ZunoPrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "cannot start a private D-Bus session bus";

    ZunoTestHome home;
    // The case's path is relative to .local/share inside the test home.
    const QString fifo = home.filePath(QStringLiteral(".local/share/") + GetParam().file);
    // mkfifo does not create missing folders, so the parents are made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fifo).absolutePath()));
    // No writer ever opens this FIFO, so a reader that opens it in blocking mode waits for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LANGUAGE"), GetParam().language);
    QProcess process;
    process.setProcessEnvironment(environment);
    // The log goes to standard error. Merging the channels lets readAll see it together with
    // standard output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(studio, {});
    ASSERT_TRUE(process.waitForStarted(zunoTestMs(10000)));
    // One that waits on the FIFO ignores SIGTERM: it is killed.
    auto stop = std::unique_ptr<QProcess, void (*)(QProcess *)>(&process, [](QProcess *p) {
        if (p->state() == QProcess::NotRunning)
            return;
        p->kill();
        p->waitForFinished(5000);
    });
    // readAll empties QProcess's buffer, so each poll appends to output, and the check looks at
    // everything read so far.
    QByteArray output;
    const auto named = [&] {
        output += process.readAll();
        // The path is encoded the same way as a file name, so it matches the bytes the studio
        // writes in its log.
        return output.contains(QFile::encodeName(fifo));
    };

    // EXPECT rather than ASSERT, so the log check and the SIGTERM check still run, and the output
    // is printed, when no window shows.
    EXPECT_TRUE(waitUntil(
        [&] { return display.windowOf(process.processId()) != XCB_WINDOW_NONE; }, kWindowWait, "the window"))
        << output.toStdString();
    EXPECT_TRUE(waitUntil(named, 5000, "a line naming the FIFO")) << output.toStdString();
    // terminate sends SIGTERM. If the process has not ended within the wait, the guard above kills
    // it.
    process.terminate();
    EXPECT_TRUE(
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000, "the end on SIGTERM"));
}

INSTANTIATE_TEST_SUITE_P(AtStart, ZunoCamUnreadableFiles,
    ::testing::Values(
        Case { "FifoLanguagePack", QStringLiteral("Quarnwell/Localizations/Custom/de.json.lzfse"),
            QStringLiteral("de") },
        Case { "FifoDocument", QStringLiteral("ZunoCam/zunocam-store.json"), QStringLiteral("en") }),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
