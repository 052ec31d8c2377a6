#include "CamModelsJson.h"
#include "CamStudioViewModel.h"
#include "CameraSystemDevices.h"
#include "ZunoCamStartup.h"
#include "ZunoCamStudioWindow.h"
#include "ZunoLanguage.h"
#include "ZunoProductPalette.h"
#include "ZunoToolCommandLine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct Options {
    double prompterSeconds = 0;
    int persistCount = 0;
    QString document; // the saves start from a copy of this studio document
    QString writeDocument; // writes a large studio document here and ends
    QString camera; // ZUNOCAM_VIRTUAL_CAMERA: "pattern" or a video file
    std::optional<double> recordSeconds; // 0: until a signal
    double previewSeconds = 0; // the camera previewed, not recorded
    std::optional<int> remotePort;
    bool loopback = false;
    bool window = false; // --persist with the studio window up
    std::optional<ZunoLanguage> language; // chosen at start, as the settings tab's picker chooses it
};

bool parse(const QStringList &arguments, Options &options)
{
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (argument == QLatin1String("--loopback")) {
            options.loopback = true;
            continue;
        }
        if (argument == QLatin1String("--window")) {
            options.window = true;
            continue;
        }
        if (index + 1 >= arguments.size())
            return false;
        bool ok = false;
        if (argument == QLatin1String("--prompter"))
            options.prompterSeconds = arguments[++index].toDouble(&ok);
        else if (argument == QLatin1String("--persist"))
            options.persistCount = arguments[++index].toInt(&ok);
        else if (argument == QLatin1String("--document"))
            options.document = arguments[++index], ok = !options.document.isEmpty();
        else if (argument == QLatin1String("--write-document"))
            options.writeDocument = arguments[++index], ok = !options.writeDocument.isEmpty();
        else if (argument == QLatin1String("--camera"))
            options.camera = arguments[++index], ok = !options.camera.isEmpty();
        else if (argument == QLatin1String("--record"))
            options.recordSeconds = arguments[++index].toDouble(&ok);
        else if (argument == QLatin1String("--preview"))
            options.previewSeconds = arguments[++index].toDouble(&ok), ok = ok && options.previewSeconds > 0;
        else if (argument == QLatin1String("--remote"))
            options.remotePort = arguments[++index].toInt(&ok);
        else if (argument == QLatin1String("--language")) {
            options.language = ZunoLanguages::fromRawValue(arguments[++index]);
            ok = options.language.has_value();
        }
        if (!ok)
            return false;
    }
    if (options.prompterSeconds <= 0 && options.persistCount <= 0 && !options.recordSeconds
        && !options.remotePort && options.writeDocument.isEmpty() && options.previewSeconds <= 0)
        options.prompterSeconds = 6;
    return options.prompterSeconds >= 0 && options.persistCount >= 0 && options.recordSeconds.value_or(0) >= 0
        && options.remotePort.value_or(1024) >= 1024 && options.remotePort.value_or(1024) <= 65535;
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Why the run failed, on stderr; returns the exit code of a run that did not do its job.
int failed(const QString &why)
{
    std::fprintf(stderr, "StudioDemo: %s\n", qPrintable(why));
    return 1;
}

// The recording's verdict once the event loop is done: whether it is in a finished file as long as
// asked. A recording that failed, that the recorder stopped early for want of room, or that was still
// being finished when the quit's bound ran out did not do what the run was for.
// `lastError` is the studio's last error toast: what the user was told, so stderr says the same.
int recordingExitCode(const CamStudioViewModel &vm, const QString &lastError)
{
    if (vm.isRecordingVideo())
        return failed("quit before the recording was finished");
    const std::optional<CameraRecordingResult> &result = vm.lastRecordingResult();
    const auto told = [&](const char *otherwise) {
        return failed(lastError.isEmpty() ? QString::fromLatin1(otherwise) : lastError);
    };
    if (!result)
        return told("the recording failed");
    if (result->ending != CameraRecordingResult::Ending::requested)
        return told("the recording was stopped early");
    return 0;
}

// The services and the view model, timed together: what start-up spends before the first window.
std::unique_ptr<CamStudioViewModel> makeViewModel(const std::function<CamStudioServices()> &services)
{
    QElapsedTimer timer;
    timer.start();
    auto viewModel = std::make_unique<CamStudioViewModel>(services());
    line(QStringLiteral("services and view model constructed in %1 ms")
             .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1));
    // What the start itself told the user (a document set aside), before any handler was connected.
    if (const std::optional<QString> toast = viewModel->toastMessage())
        line(QStringLiteral("toast at start: %1").arg(*toast));
    if (const std::optional<QString> notice = viewModel->noticeMessage())
        line(QStringLiteral("notice at start: %1").arg(*notice));
    return viewModel;
}

// A studio document of years of scripts: 4,665 scripts of about 130 words each, pretty-printed as the
// store saves it, 4,192,970 bytes (just under the store's cap). Returns the exit code.
int writeLargeDocument(const QString &path)
{
    constexpr int kScripts = 4665;
    constexpr std::size_t kTargetBytes = 4192970;
    static const char *const kWords[]
        = { "camera", "light", "today", "we", "show", "how", "the", "studio", "keeps", "pace", "with", "your",
              "voice", "and", "every", "script", "stays", "close", "güneş", "ışık", "kamera", "bugün" };
    const QDateTime stamp(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    const auto document = [&](int bodyUnits) {
        CamPersistedPayload payload;
        payload.scripts.clear();
        for (int i = 0; i < kScripts; ++i) {
            QString body;
            for (int word = 0; body.size() < bodyUnits; ++word) {
                if (!body.isEmpty())
                    body += word % 23 == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
                body += QString::fromUtf8(kWords[(i * 7 + word * 13) % std::size(kWords)]);
            }
            body.truncate(bodyUnits);
            const QUuid id = QUuid::fromString(QStringLiteral("%1-0000-4000-8000-%2")
                                                   .arg(i, 8, 16, QLatin1Char('0'))
                                                   .arg(i, 12, 10, QLatin1Char('0')));
            payload.scripts.emplace_back(id, QStringLiteral("Script %1").arg(i + 1), body, stamp.addSecs(i));
        }
        return nlohmann::json(payload).dump(2);
    };
    // Two rounds bring the body length to the size asked for; the last bytes are made up by padding
    // the first script.
    int units = 760;
    std::string text = document(units);
    units += static_cast<int>((static_cast<double>(kTargetBytes) - text.size()) / kScripts);
    text = document(units);
    while (text.size() > kTargetBytes)
        text = document(--units);
    if (text.size() < kTargetBytes) {
        const std::size_t at = text.find("\"body\": \"") + 9;
        text.insert(at, std::string(kTargetBytes - text.size(), 'a'));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.flush()) {
        line(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return 1;
    }
    line(QStringLiteral("wrote %1: %2 scripts, %3 bytes").arg(path).arg(kScripts).arg(text.size()));
    return 0;
}

// Median and 95th percentile of `micros`, sorted in place.
QString spread(std::vector<double> &micros)
{
    std::sort(micros.begin(), micros.end());
    return QStringLiteral("median %1 us, p95 %2 us")
        .arg(micros[micros.size() / 2], 0, 'f', 1)
        .arg(micros[micros.size() * 95 / 100], 0, 'f', 1);
}

// Times `count` saves into a temporary folder, starting from a copy of `document` when given, then quits
// as the studio does: a document that could not be saved is said. Returns the exit code.
int timePersist(int count, const QString &document, bool window)
{
    QTemporaryDir folder;
    if (!document.isEmpty()
        && !QFile::copy(document, QDir(folder.path()).filePath(QStringLiteral("zunocam-store.json")))) {
        line(QStringLiteral("could not copy %1 into %2").arg(document, folder.path()));
        return 1;
    }
    auto viewModel = makeViewModel([&folder] {
        CamStudioServices services = ZunoCamStartup::services();
        services.store = CamStudioServices::documentStore(std::make_unique<CamScriptStore>(folder.path()));
        return services;
    });
    QElapsedTimer timer;
    // The window, as the studio makes it at start, and painted once: its views then re-sync on
    // every change timed below.
    std::unique_ptr<ZunoCamStudioWindow> studioWindow;
    if (window) {
        timer.start();
        studioWindow = std::make_unique<ZunoCamStudioWindow>(
            *viewModel, ZunoProductPalettes::accentColor(ZunoProductPalette::deepCoral));
        studioWindow->show();
        studioWindow->grab();
        line(QStringLiteral("window made and painted in %1 ms").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1));
    }
    // With the window up, a change is done once its views have laid out and painted what it changed:
    // the posted events run inside the timing.
    const auto settle = [window] {
        if (window)
            QCoreApplication::processEvents();
    };
    settle();
    std::vector<double> micros;
    for (int step = 0; step < count; ++step) {
        timer.start();
        viewModel->nudgePrompterWPM(step % 2 == 0 ? 1 : -1);
        settle();
        micros.push_back(timer.nsecsElapsed() / 1e3);
    }
    const QString paces = spread(micros);
    timer.start();
    const bool flushed = viewModel->flushDocument(std::chrono::seconds(30));
    line(QStringLiteral("persist: %1 scripts loaded").arg(viewModel->scripts().size()));
    line(QStringLiteral("persist: %1 saves, main thread %2; writer done %3 ms later%4")
             .arg(count)
             .arg(paces)
             .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1)
             .arg(flushed ? QString() : QStringLiteral(" (not finished)")));
    // The other changes a user or a phone makes, each timed on the main thread the same way.
    const auto timeChange = [&](const QString &name, const std::function<void(int)> &change) {
        std::vector<double> costs;
        for (int step = 0; step < count; ++step) {
            timer.start();
            change(step);
            settle();
            costs.push_back(timer.nsecsElapsed() / 1e3);
        }
        viewModel->flushDocument(std::chrono::seconds(30));
        line(QStringLiteral("persist: %1 x%2, main thread %3").arg(name).arg(count).arg(spread(costs)));
    };
    timeChange(QStringLiteral("phone wpm_up/wpm_down"), [&](int step) {
        viewModel->handleRemoteCommand(
            step % 2 == 0 ? TeleprompterRemoteCommand::wpmUp(1) : TeleprompterRemoteCommand::wpmDown(1));
    });
    timeChange(QStringLiteral("scroll step"),
        [&](int step) { viewModel->setPrompterScrollOffset(viewModel->prompterScrollOffset() + 1 + step); });
    timeChange(QStringLiteral("title edit"), [&](int step) {
        viewModel->updateActiveScript(QStringLiteral("Edited %1").arg(step), std::nullopt);
    });
    timeChange(QStringLiteral("new script"), [&](int) { viewModel->createNewScript(); });
    return ZunoCamStartup::saveBeforeExit(*viewModel, 0);
}

// Shows the teleprompter for `seconds` (a signal ends it sooner). Returns the exit code.
int runPrompter(double seconds)
{
    auto viewModel = makeViewModel(&ZunoCamStartup::services);
    CamStudioViewModel *vm = viewModel.get();
    ZunoCamStartup startup(*vm);
    QElapsedTimer clock;
    const auto stamp = [&clock] { return QStringLiteral("%1s").arg(clock.nsecsElapsed() / 1e9, 5, 'f', 2); };
    QObject::connect(vm, &CamStudioViewModel::prompterStateChanged, vm, [=] {
        line(QStringLiteral("%1 visible=%2 countdown=%3 scrolling=%4 gate=%5")
                 .arg(stamp(), vm->isTeleprompterVisible() ? "yes" : "no")
                 .arg(vm->prompterCountdownRemaining())
                 .arg(vm->isPrompterScrolling() ? "yes" : "no", vm->isVoiceGateOpen() ? "open" : "closed"));
    });
    QObject::connect(vm, &CamStudioViewModel::toastChanged, vm, [=] {
        line(QStringLiteral("%1 toast: %2%3")
                 .arg(stamp(), vm->toastMessage().value_or(QStringLiteral("(cleared)")),
                     vm->toastIsError() ? QStringLiteral(" [error]") : QString()));
    });
    QTimer report;
    report.setTimerType(Qt::PreciseTimer);
    QObject::connect(&report, &QTimer::timeout, vm, [=] {
        line(QStringLiteral("%1 offset=%2").arg(stamp()).arg(vm->prompterScrollOffset(), 0, 'f', 2));
    });
    clock.start();
    report.start(1000);
    vm->showTeleprompterOverlay();
    QTimer::singleShot(
        static_cast<int>(seconds * 1000) + 50, Qt::PreciseTimer, vm, [] { QApplication::quit(); });
    const int code = QApplication::exec();
    vm->hideTeleprompterOverlay();
    return startup.finish(code);
}

// The camera opens off the main thread: returns once it runs or failed to.
void waitWhileTheCameraStarts(CamStudioViewModel &vm)
{
    if (!vm.isCameraStarting())
        return;
    QEventLoop opening;
    QObject::connect(&vm, &CamStudioViewModel::cameraRunningChanged, &opening, [&vm, &opening] {
        if (!vm.isCameraStarting())
            opening.quit();
    });
    opening.exec();
}

// Starts the camera, records, and quits through the quit guard after `seconds` (0: on a signal), so
// the file is finished first. Returns the exit code.
int runRecording(double seconds)
{
    auto viewModel = makeViewModel(&ZunoCamStartup::services);
    CamStudioViewModel *vm = viewModel.get();
    ZunoCamStartup startup(*vm);
    auto lastError = std::make_shared<QString>();
    QObject::connect(vm, &CamStudioViewModel::toastChanged, vm, [vm, lastError] {
        if (!vm->toastMessage())
            return;
        line(QStringLiteral("toast: %1%2")
                 .arg(*vm->toastMessage(), vm->toastIsError() ? QStringLiteral(" [error]") : QString()));
        if (vm->toastIsError())
            *lastError = *vm->toastMessage();
    });
    auto printedSecond = std::make_shared<qint64>(0);
    QObject::connect(vm, &CamStudioViewModel::recordingChanged, vm, [vm, printedSecond] {
        const auto second = static_cast<qint64>(vm->recordingDurationSeconds());
        if (vm->isRecordingVideo() && !vm->isFinalizingVideo() && second > *printedSecond) {
            *printedSecond = second;
            line(QStringLiteral("recorded %1 s").arg(second));
        }
        if (!vm->isRecordingVideo() && vm->lastRecordedVideoURL())
            line(QStringLiteral("file: %1 (%2 s, %3 frames)")
                     .arg(*vm->lastRecordedVideoURL())
                     .arg(vm->recordingDurationSeconds(), 0, 'f', 2)
                     .arg(vm->recordedFrameCount()));
    });
    vm->startVideoRecording();
    // The recording starts once the camera runs.
    waitWhileTheCameraStarts(*vm);
    if (!vm->isRecordingVideo())
        return startup.finish(failed("the recording did not start"));
    // A recording that ended by itself (it failed, the disk filled) leaves nothing to wait for.
    QObject::connect(vm, &CamStudioViewModel::recordingChanged, vm, [vm] {
        if (!vm->isRecordingVideo())
            QApplication::quit();
    });
    if (seconds > 0)
        QTimer::singleShot(
            static_cast<int>(seconds * 1000), Qt::PreciseTimer, vm, [vm] { vm->requestQuit(); });
    else
        line(QStringLiteral("recording; Ctrl+C finishes the file and quits"));
    const int code = QApplication::exec();
    return startup.finish(code != 0 ? code : recordingExitCode(*vm, *lastError));
}

// The resident memory of this process in MB, as /proc tells it; -1 when it cannot be read.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &entry : status.readAll().split('\n')) {
        if (entry.startsWith("VmRSS:"))
            return entry.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Starts the camera and previews it for `seconds`, then prints the process's resident memory and quits
// through the quit guard. Returns the exit code.
int runPreview(double seconds)
{
    auto viewModel = makeViewModel(&ZunoCamStartup::services);
    CamStudioViewModel *vm = viewModel.get();
    ZunoCamStartup startup(*vm);
    vm->toggleCameraPreview();
    waitWhileTheCameraStarts(*vm);
    if (!vm->isCameraRunning())
        return startup.finish(failed("the camera did not start"));
    line(QStringLiteral("previewing; resident %1 MB").arg(residentMegabytes(), 0, 'f', 1));
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, vm, [] {
        line(QStringLiteral("previewed; resident %1 MB").arg(residentMegabytes(), 0, 'f', 1));
        QApplication::quit();
    });
    return startup.finish(QApplication::exec());
}

// Serves the studio's LAN remote on `port` until SIGINT or SIGTERM, printing its address and every
// toast. The port is the teleprompter's setting, saved with the next change the remote makes. Returns
// the exit code.
int runRemote(int port, bool loopback)
{
    auto viewModel = makeViewModel([loopback] {
        CamStudioServices services = ZunoCamStartup::services();
        if (loopback) {
            TeleprompterRemoteServer::Options options;
            options.loopbackOnly = true;
            services.remote = CamStudioServices::remoteServer(services.logger, options);
        }
        return services;
    });
    CamStudioViewModel *vm = viewModel.get();
    ZunoCamStartup startup(*vm);
    QObject::connect(vm, &CamStudioViewModel::toastChanged, vm, [vm] {
        if (vm->toastMessage())
            line(QStringLiteral("toast: %1%2")
                     .arg(*vm->toastMessage(), vm->toastIsError() ? QStringLiteral(" [error]") : QString()));
    });
    QObject::connect(vm, &CamStudioViewModel::remoteChanged, vm, [vm] {
        line(QStringLiteral("remote: %1 %2")
                 .arg(vm->isRemoteServerRunning() ? QStringLiteral("running") : QStringLiteral("stopped"),
                     vm->remoteServerURL()));
    });
    TeleprompterSettings settings = vm->teleprompter();
    settings.remoteControlPort = port;
    vm->setTeleprompter(settings);
    vm->startRemoteServer();
    if (!vm->isRemoteServerRunning())
        return startup.finish(failed("the remote could not listen"));
    line(QStringLiteral("address: %1").arg(vm->remoteServerURL()));
    // A listener that fails later leaves nothing to serve.
    const QMetaObject::Connection stops = QObject::connect(vm, &CamStudioViewModel::remoteChanged, vm, [vm] {
        if (!vm->isRemoteServerRunning())
            QApplication::quit();
    });
    int code = QApplication::exec();
    QObject::disconnect(stops);
    if (code == 0 && !vm->isRemoteServerRunning())
        code = failed("the remote stopped listening");
    vm->stopRemoteServer();
    return startup.finish(code);
}

} // namespace

int main(int argc, char *argv[])
{
    // Started and ended as the studio is, so that checks and benchmarks see the studio's behaviour.
    ZunoCamStartup::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *usage
        = "usage: StudioDemo [--prompter SECONDS] [--persist COUNT [--document FILE]] [--camera "
          "pattern|FILE] "
          "[--record "
          "SECONDS] [--preview SECONDS] [--remote PORT [--loopback]] [--write-document FILE] [--window] "
          "[--language CODE]\n"
          "  the studio's view model on its real services: teleprompter scrolling (6 s by default), timed\n"
          "  changes and their saves (from a copy of the studio document FILE: pace keys, phone commands,\n"
          "  scroll steps, title edits, new scripts), a recording (0 s: until a signal), the camera's\n"
          "  preview for SECONDS (then its resident memory) or the LAN remote\n"
          "  until a signal; --write-document writes a studio document of 4,665 scripts, 4,192,970 bytes;\n"
          "  --window times the studio window's making and the changes with it up (offscreen);\n"
          "  --language chooses the studio's language (en, tr, ...) at start, as its settings tab does\n"
          "  exit status 1: a recording that failed or was stopped early, a remote that could not listen or\n"
          "  stopped, a document or settings change left unsaved (named on stderr)\n";
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage,
            { "--prompter=", "--persist=", "--document=", "--camera=", "--record=", "--preview=", "--remote=",
                "--loopback", "--write-document=", "--window", "--language=" }))
        return *exitCode;
    Options options;
    if (!parse(QApplication::arguments(), options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    ZunoCamStartup::setApplicationIdentity();
    if (!options.camera.isEmpty())
        qputenv(CameraSystemDevices::kVirtualCameraVariable, options.camera.toLocal8Bit());
    // A settings change of the run's own, which its quit saves (or gives up and says so).
    if (options.language)
        ZunoLanguages::setCurrent(*options.language);
    // Each run ends as the studio's quit does; the first failing one sets the exit code.
    int code = 0;
    if (!options.writeDocument.isEmpty())
        code = writeLargeDocument(options.writeDocument);
    const auto run = [&code](int result) {
        if (code == 0)
            code = result;
    };
    if (options.remotePort)
        run(runRemote(*options.remotePort, options.loopback));
    if (options.previewSeconds > 0)
        run(runPreview(options.previewSeconds));
    if (options.recordSeconds)
        run(runRecording(*options.recordSeconds));
    if (options.persistCount > 0)
        run(timePersist(options.persistCount, options.document, options.window));
    if (options.prompterSeconds > 0)
        run(runPrompter(options.prompterSeconds));
    return code;
}
