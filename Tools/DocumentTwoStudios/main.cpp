// ZunoDocumentTwoStudios: starts two studio processes (the real view model and store, headless) on one
// temporary home, as two desktop sessions of one user would, and has them add N scripts each, in turn,
// every one saved before the other studio's next. Then both quit as the studio does, and the tool counts
// the scripts of each that the document on disk keeps and that each studio showed at the end. Either
// studio may be another build's copy of this tool (an older build beside a newer one).
//
//   ZunoDocumentTwoStudios [--scripts N] [--studio-a PROGRAM] [--studio-b PROGRAM]
#include "CamScriptStore.h"
#include "CamStudioViewModel.h"
#include "ZunoCamStartup.h"
#include "ZunoToolCommandLine.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kWaitMs = 60'000;

int countTitled(const std::vector<TeleprompterScript> &scripts, const QString &prefix)
{
    int count = 0;
    for (const TeleprompterScript &script : scripts)
        count += script.title.startsWith(prefix + QLatin1Char(' ')) ? 1 : 0;
    return count;
}

// One studio: "add" makes a script named "<name> <n>" and saves it; "quit" saves before the end. Each
// answer is one line: "<scripts of A shown> <scripts of B shown> <notices shown>" (an older build's copy
// of this tool leaves the last out).
int runStudio(const QString &name)
{
    auto viewModel = std::make_unique<CamStudioViewModel>(ZunoCamStartup::services());
    int notices = 0;
    QObject::connect(viewModel.get(), &CamStudioViewModel::noticeChanged,
        [&viewModel, &notices] { notices += viewModel->noticeMessage() ? 1 : 0; });
    const auto answer = [&viewModel, &notices] {
        std::printf("%d %d %d\n", countTitled(viewModel->scripts(), QStringLiteral("A")),
            countTitled(viewModel->scripts(), QStringLiteral("B")), notices);
        std::fflush(stdout);
    };
    int made = 0;
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "add") {
            viewModel->createNewScript();
            viewModel->updateActiveScript(QStringLiteral("%1 %2").arg(name).arg(++made), std::nullopt);
            if (!viewModel->flushDocument(std::chrono::milliseconds(kWaitMs)))
                return 1;
            QCoreApplication::processEvents(); // the saves' results
            answer();
        } else if (command == "quit") {
            const int code = ZunoCamStartup::saveBeforeExit(*viewModel, 0);
            QCoreApplication::processEvents();
            answer();
            return code;
        }
    }
    return 1;
}

bool ask(QProcess &studio, const char *command, QString *reply)
{
    if (studio.write(QByteArray(command) + '\n') < 0)
        return false;
    while (!studio.canReadLine()) {
        if (!studio.waitForReadyRead(kWaitMs))
            return false;
    }
    *reply = QString::fromLocal8Bit(studio.readLine()).trimmed();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    ZunoCamStartup::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *usage
        = "usage: ZunoDocumentTwoStudios [--scripts N] [--studio-a PROGRAM] [--studio-b PROGRAM]\n"
          "  two studio processes on one temporary home add N scripts each (10 by default), in\n"
          "  turn, each saved; prints how many of the 2N the document keeps and each studio\n"
          "  shows at the end. Exit status 1 when any is lost, 2 when a studio failed.\n"
          "  --studio-a PROGRAM  runs studio A as PROGRAM --studio A: this tool of another build\n"
          "                      (an older one); this build's by default. --studio-b likewise.\n";
    if (const auto exitCode = zunoCheckToolArguments(
            argc, argv, usage, { "--scripts=", "--studio=", "--studio-a=", "--studio-b=" }))
        return *exitCode;
    const QStringList arguments = QCoreApplication::arguments();
    ZunoCamStartup::setApplicationIdentity();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--studio"))
        return runStudio(arguments[2]);
    bool ok = arguments.size() % 2 == 1;
    int scripts = 10;
    QString programs[2]
        = { QCoreApplication::applicationFilePath(), QCoreApplication::applicationFilePath() };
    for (qsizetype index = 1; ok && index + 1 < arguments.size(); index += 2) {
        if (arguments[index] == QLatin1String("--scripts"))
            scripts = arguments[index + 1].toInt(&ok);
        else if (arguments[index] == QLatin1String("--studio-a"))
            programs[0] = arguments[index + 1];
        else if (arguments[index] == QLatin1String("--studio-b"))
            programs[1] = arguments[index + 1];
        else
            ok = false;
    }
    if (!ok || scripts < 1 || scripts > 1000) {
        std::fputs(usage, stderr);
        return 2;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        environment.insert(
            QString::fromLatin1(variable), QDir(home.path()).filePath(QString::fromLatin1(variable)));
    QProcess studios[2];
    const QString names[2] = { QStringLiteral("A"), QStringLiteral("B") };
    for (int index = 0; index < 2; ++index) {
        studios[index].setProcessEnvironment(environment);
        studios[index].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        studios[index].start(programs[index], { QStringLiteral("--studio"), names[index] });
        if (!studios[index].waitForStarted(kWaitMs)) {
            std::fprintf(stderr, "studio %s did not start\n", qPrintable(names[index]));
            return 2;
        }
    }
    QString shown[2];
    for (int round = 0; round < scripts; ++round) {
        for (int index = 0; index < 2; ++index) {
            if (!ask(studios[index], "add", &shown[index])) {
                std::fprintf(stderr, "studio %s did not save\n", qPrintable(names[index]));
                return 2;
            }
        }
    }
    for (int index = 0; index < 2; ++index) {
        if (!ask(studios[index], "quit", &shown[index]) || !studios[index].waitForFinished(kWaitMs)
            || studios[index].exitCode() != 0) {
            std::fprintf(
                stderr, "studio %s did not quit with its document saved\n", qPrintable(names[index]));
            return 2;
        }
    }

    const QString folder = QDir(home.path()).filePath(QStringLiteral("XDG_DATA_HOME/ZunoCam"));
    const CamPersistedPayload document = CamScriptStore(folder).load();
    const int keptA = countTitled(document.scripts, names[0]);
    const int keptB = countTitled(document.scripts, names[1]);
    std::printf("studio A:                  %s\nstudio B:                  %s\n", qPrintable(programs[0]),
        qPrintable(programs[1]));
    std::printf("scripts added:             %d (%d in each studio, saved in turn)\n", 2 * scripts, scripts);
    std::printf(
        "kept in the document:      %d of %d (A %d, B %d)\n", keptA + keptB, 2 * scripts, keptA, keptB);
    for (int index = 0; index < 2; ++index) {
        const QStringList counts = shown[index].split(QLatin1Char(' '));
        std::printf("shown in studio %s at end: %d of %d (A %s, B %s); notices shown: %s\n",
            qPrintable(names[index]), counts.value(0).toInt() + counts.value(1).toInt(), 2 * scripts,
            qPrintable(counts.value(0)), qPrintable(counts.value(1)),
            qPrintable(counts.value(2, QStringLiteral("(not told)"))));
    }
    return keptA + keptB == 2 * scripts ? 0 : 1;
}
