// The wallet popover open while the credits store's workers block, and the longest the window's event
// loop went without running: a 5 ms timer that also repaints the popover, as an animation does, notes
// the longest time between two of its ticks.
//
//   AIViewsDemo --view gap [--case sign-out|gateway|none] [--hold SECONDS] [--calls N] [--cores N]
//
// sign-out: another program (flock) holds the account folder's lock for --hold seconds while the
// wallet signs out, which waits for that lock. gateway: the loopback stand-in gateway holds its answers
// for --hold seconds while --calls stores of the account (as other windows of the suite) refresh.
// none: nothing blocks for --hold seconds, the gaps the machine itself makes.
// --cores pins the demo to its first N CPUs before Qt sizes its thread pool; without it, the machine's.
// Prints "longest event-loop gap: <ms> ms" and how long the blocked work took, then exits.

#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoCreditsHeaderPill.h"
#include "ZunoDemoSignalQuit.h"
#include "ZunoFakeGateway.h"
#include "ZunoFonts.h"
#include "ZunoGroundBackground.h"
#include "ZunoToolCores.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "AIViewsDemo: %s\n", qPrintable(message));
    return 2;
}

// Runs the event loop until `done` holds or `limitMs` passed; whether it holds.
bool runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Whether another process holds the lock of `path`: a try of our own, let go at once.
bool lockHeldElsewhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The longest time between two ticks of a 5 ms timer, each of which repaints `window`.
class GapMeter {
    static constexpr qint64 kNotedGapNs = 50'000'000;

public:
    explicit GapMeter(QWidget *window)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, window] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > kNotedGapNs && m_noted.size() < 20)
                m_noted.emplace_back(now, now - m_last);
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnded = now;
            }
            m_last = now;
            ++m_ticks;
            if (window)
                window->update();
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return double(m_longest) / 1e6; }
    // When the longest gap ended, in seconds after the start.
    double longestEndedS() const { return double(m_longestEnded) / 1e9; }
    // "<length> ms at <end> s" for each of the first gaps over 50 ms.
    QString notedGaps() const
    {
        QStringList gaps;
        for (const auto &[end, length] : m_noted)
            gaps << QStringLiteral("%1 ms at %2 s")
                        .arg(double(length) / 1e6, 0, 'f', 1)
                        .arg(double(end) / 1e9, 0, 'f', 2);
        return gaps.isEmpty() ? QStringLiteral("none") : gaps.join(QStringLiteral(", "));
    }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnded = 0;
    std::vector<std::pair<qint64, qint64>> m_noted; // (end, length) of the first gaps over 50 ms
    int m_ticks = 0;
};

} // namespace

int runGapDemo(int argc, char **argv)
{
    // Before the application: Qt sizes its global pool from the CPUs the process may use.
    int pinned = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--cores") == 0)
            pinned = zunoPinToCores(QByteArray(argv[i + 1]).toInt());
    }
    QApplication app(argc, argv);
    ZunoDemoSignalQuit quitOnSignal;
    ZunoFonts::applyApplicationFont();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "AIViewsDemo --view gap: the wallet popover's longest event-loop gap while the credits workers "
        "block (a sign-out behind a held lock, or gateway calls held by a slow server)."));
    parser.addHelpOption();
    const QCommandLineOption caseOption(QStringLiteral("case"),
        QStringLiteral("sign-out (the account lock held), gateway (answers held) or none (nothing blocks: "
                       "the machine's own gaps); default sign-out."),
        QStringLiteral("CASE"), QStringLiteral("sign-out"));
    const QCommandLineOption holdOption(QStringLiteral("hold"),
        QStringLiteral("Seconds the lock or the answers are held (default 10)."), QStringLiteral("SECONDS"),
        QStringLiteral("10"));
    const QCommandLineOption callsOption(QStringLiteral("calls"),
        QStringLiteral("Gateway calls held at once in the gateway case (default 4)."), QStringLiteral("N"),
        QStringLiteral("4"));
    const QCommandLineOption coresOption(QStringLiteral("cores"),
        QStringLiteral("Pin to the first N CPUs (default: unpinned)."), QStringLiteral("N"));
    parser.addOptions({ caseOption, holdOption, callsOption, coresOption });
    parser.process(app);
    const QString kind = parser.value(caseOption);
    const int holdSeconds = parser.value(holdOption).toInt();
    const int calls = parser.value(callsOption).toInt();
    if (kind != QLatin1String("sign-out") && kind != QLatin1String("gateway")
        && kind != QLatin1String("none"))
        return fail(QStringLiteral("unknown case: ") + kind);
    if (holdSeconds < 1 || holdSeconds > 120 || calls < 1 || calls > 64)
        return fail(QStringLiteral("--hold is 1 to 120 seconds, --calls 1 to 64"));

    ZunoFakeGateway gateway;
    gateway.setProfile({ { "user_id", "user-1" }, { "email", "user@example.com" }, { "name", "Test User" },
        { "available_micros", 12'500'000 }, { "held_micros", 500'000 }, { "credit_unit_micros", 1000 } });
    QTemporaryDir account;
    if (!account.isValid())
        return fail(QStringLiteral("cannot make a temporary account folder"));
    qputenv(ZunoCreditsAccountManager::kGatewayURLEnvironmentVariable, gateway.baseURL().toUtf8());
    qputenv(ZunoCreditsAccountManager::kAccountDirectoryVariable, account.path().toUtf8());
    {
        const ZunoCreditsAccountManager manager(account.path(), std::nullopt, gateway.baseURL());
        manager.saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
        if (manager.savedToken() != QString::fromLatin1(ZunoFakeGateway::kToken))
            return fail(QStringLiteral("cannot save the stand-in's token in ") + account.path());
    }

    ZunoCreditsAccountStore &store = ZunoCreditsAccountStore::shared();
    ZunoGroundBackground window(ZunoProductPalette::deepCoral);
    window.setWindowTitle(QStringLiteral("AIViewsDemo — event-loop gap"));
    auto *header = new QHBoxLayout(&window);
    header->setContentsMargins(16, 10, 16, 10);
    header->addStretch(1);
    auto *pill = new ZunoCreditsHeaderPill(store, QColor(0x38, 0xE8, 0xFF), std::nullopt, &window);
    header->addWidget(pill);
    window.resize(720, 52);
    window.show();
    const QFuture<void> refreshed = store.refresh();
    if (!runUntil([&] { return refreshed.isFinished() && store.isSignedIn(); }, 20'000))
        return fail(QStringLiteral("the stand-in's account was never shown"));
    pill->setPopoverPresented(true);
    if (!runUntil([&] { return pill->popupWindow() && pill->popupWindow()->isVisible(); }, 5'000))
        return fail(QStringLiteral("the wallet popover did not open"));
    runUntil([] { return false; }, 300); // settled

    std::printf("case: %s, held %d s", qPrintable(kind), holdSeconds);
    if (kind == QLatin1String("gateway"))
        std::printf(", %d calls", calls);
    std::printf("; CPUs: %d (%s); Qt's global pool: %d threads\n", QThread::idealThreadCount(),
        pinned > 0 ? "pinned by --cores" : "as started", QThreadPool::globalInstance()->maxThreadCount());
    std::fflush(stdout);

    GapMeter meter(pill->popupWindow());
    QElapsedTimer blocked;
    int result = 0;
    if (kind == QLatin1String("none")) {
        meter.start();
        runUntil([] { return false; }, holdSeconds * 1000);
        meter.stop();
    } else if (kind == QLatin1String("sign-out")) {
        const QString lockPath = QDir(account.path()).filePath(QStringLiteral(".account.lock"));
        QProcess holder;
        holder.start(
            QStringLiteral("flock"), { lockPath, QStringLiteral("sleep"), QString::number(holdSeconds) });
        if (!holder.waitForStarted(5'000) || !runUntil([&] { return lockHeldElsewhere(lockPath); }, 5'000))
            return fail(QStringLiteral("flock never held ") + lockPath);
        meter.start();
        runUntil([] { return false; }, 200);
        blocked.start();
        const QFuture<void> signedOut = store.signOut();
        const bool ended = runUntil([&] { return signedOut.isFinished(); }, (holdSeconds + 30) * 1000);
        const qint64 tookMs = blocked.elapsed();
        runUntil([] { return false; }, 200);
        meter.stop();
        std::printf("sign-out: %s after %.1f s, %s\n", ended ? "ended" : "still running", tookMs / 1000.0,
            store.isSignedIn() ? "still signed in" : "signed out");
        holder.waitForFinished((holdSeconds + 5) * 1000);
        result = ended ? 0 : 1;
    } else {
        std::vector<std::unique_ptr<ZunoCreditsAccountStore>> others;
        std::vector<QFuture<void>> refreshes;
        gateway.holdAnswers(true);
        const std::size_t before = gateway.requests().size();
        meter.start();
        runUntil([] { return false; }, 200);
        blocked.start();
        for (int i = 0; i < calls; ++i) {
            others.push_back(
                std::make_unique<ZunoCreditsAccountStore>(std::make_shared<ZunoCreditsAccountManager>(
                    account.path(), std::nullopt, gateway.baseURL())));
            refreshes.push_back(others.back()->refresh());
        }
        const bool arrived = runUntil([&] { return gateway.requests().size() > before; }, 10'000);
        QTimer::singleShot(std::max<qint64>(0, holdSeconds * 1000 - blocked.elapsed()),
            [&gateway] { gateway.holdAnswers(false); });
        const bool ended = runUntil(
            [&] {
                return std::all_of(refreshes.begin(), refreshes.end(),
                    [](const QFuture<void> &refresh) { return refresh.isFinished(); });
            },
            (holdSeconds + 60) * 1000);
        const qint64 tookMs = blocked.elapsed();
        runUntil([] { return false; }, 200);
        meter.stop();
        std::printf("gateway calls: %s, %s after %.1f s\n", arrived ? "reached the server" : "never arrived",
            ended ? "all ended" : "some still running", tookMs / 1000.0);
        gateway.holdAnswers(false);
        result = arrived && ended ? 0 : 1;
    }
    std::printf("ticks: %d\nlongest event-loop gap: %.1f ms (ended %.2f s after the meter started)\n",
        meter.ticks(), meter.longestMs(), meter.longestEndedS());
    std::printf("gaps over 50 ms: %s\n", qPrintable(meter.notedGaps()));
    std::fflush(stdout);
    return result;
}
