#include "ZunoTerminationSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <type_traits>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals { SIGTERM, SIGINT, SIGHUP };
int g_pipe[2] = { -1, -1 };
struct sigaction g_previous[kSignals.size()];
struct sigaction g_previousAlarm;

// Read by the handlers, so lock-free atomics only.
static_assert(std::atomic<long long>::is_always_lock_free);
// The quit's bound in nanoseconds; 0: no deadline (endWithin not called).
std::atomic<long long> g_boundNs { 0 };
// When the forced end comes, on CLOCK_MONOTONIC (steady_clock's); 0 before a quit started.
std::atomic<long long> g_forcedEndNs { 0 };
// The signal that asked for the quit; 0 before one came.
std::atomic<int> g_firstSignal { 0 };
// The exit code of a forced end that no signal asked for.
std::atomic<int> g_exitCode { 1 };
// Rings SIGALRM at the forced end; made by endWithin, armed by the quit.
timer_t g_timer {};
// The program's name for the last line, copied before any signal can need it.
char g_program[64] = "program";

// A line built in a fixed buffer with nothing but plain stores: snprintf may not run in a handler.
struct Line {
    char text[256];
    std::size_t length = 0;

    Line &operator<<(const char *part)
    {
        while (*part && length < sizeof text - 1)
            text[length++] = *part++;
        return *this;
    }
    Line &operator<<(long long number)
    {
        char digits[24];
        int count = 0;
        unsigned long long value = number < 0 ? 0ULL : static_cast<unsigned long long>(number);
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value && count < int(sizeof digits));
        while (count > 0 && length < sizeof text - 1)
            text[length++] = digits[--count];
        return *this;
    }
    // A time in whole seconds when it is one, else in milliseconds.
    Line &bound(long long nanoseconds)
    {
        const long long milliseconds = nanoseconds / 1000000;
        if (milliseconds % 1000 == 0)
            return *this << milliseconds / 1000 << " s";
        return *this << milliseconds << " ms";
    }
};

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a termination signal";
    }
}

long long monotonicNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Says why on stderr when that cannot wait (a full pipe nobody reads would).
void say(const Line &why)
{
    pollfd error { STDERR_FILENO, POLLOUT, 0 };
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT)) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.text, why.length);
    }
}

// Says why, then ends the process by `signalNumber`'s default action, so its parent sees what ended
// it; nothing of the process runs after this (no destructor, no atexit). Async-signal-safe.
[[noreturn]] void endBySignal(int signalNumber, const Line &why)
{
    say(why);
    struct sigaction fallback { };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

// Starts the quit's deadline unless one runs: the forced end comes a tenth of the bound before it, the
// rest being the kernel's to take the process down. Async-signal-safe (timer_settime is).
void startDeadline()
{
    const long long bound = g_boundNs.load();
    if (bound <= 0)
        return;
    long long expected = 0;
    const long long forcedEnd = monotonicNow() + bound - bound / 10;
    if (!g_forcedEndNs.compare_exchange_strong(expected, forcedEnd))
        return;
    itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(forcedEnd / 1000000000LL);
    when.it_value.tv_nsec = static_cast<long>(forcedEnd % 1000000000LL);
    ::timer_settime(g_timer, TIMER_ABSTIME, &when, nullptr);
}

void onSignal(int signalNumber)
{
    const int saved = errno;
    if (g_boundNs.load() > 0) {
        int expected = 0;
        if (!g_firstSignal.compare_exchange_strong(expected, signalNumber)) {
            Line why;
            why << g_program << ": " << signalName(signalNumber) << " while quitting after "
                << signalName(expected) << "; ending now\n";
            endBySignal(signalNumber, why);
        }
        // Kept by the kernel, whatever every thread of the process is doing.
        startDeadline();
    }
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void onAlarm(int)
{
    if (g_forcedEndNs.load() == 0)
        return;
    Line why;
    const int signalNumber = g_firstSignal.load();
    // The time the quit has had: its end is forced a tenth of the bound before the bound.
    const long long waited = g_boundNs.load() - g_boundNs.load() / 10;
    if (signalNumber == 0) {
        why << g_program << ": the quit did not end within ";
        why.bound(waited) << "; ending now\n";
        say(why);
        ::_exit(g_exitCode.load());
    }
    why << g_program << ": the quit asked by " << signalName(signalNumber) << " did not end within ";
    why.bound(waited) << "; ending now\n";
    endBySignal(signalNumber, why);
}

} // namespace

ZunoTerminationSignals::ZunoTerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Another instance already owns the handlers, or no pipe can be made: nothing is installed.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    // A deadline an earlier instance left running belonged to a quit the program went on past (a
    // driver that runs the studio several times): it ends nothing now.
    if (g_boundNs > 0) {
        g_boundNs = 0;
        g_forcedEndNs = 0;
        ::timer_delete(g_timer);
        sigaction(SIGALRM, &g_previousAlarm, nullptr);
    }
    g_firstSignal = 0;
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < kSignals.size(); ++index)
        sigaction(kSignals[index], &action, &g_previous[index]);
    m_installed = true;
}

ZunoTerminationSignals::~ZunoTerminationSignals()
{
    if (!m_installed)
        return;
    for (std::size_t index = 0; index < kSignals.size(); ++index)
        sigaction(kSignals[index], &g_previous[index], nullptr);
    // A deadline already running stays: it bounds the rest of the quit. Otherwise none is left behind.
    if (g_boundNs > 0 && g_forcedEndNs == 0) {
        g_boundNs = 0;
        ::timer_delete(g_timer);
        sigaction(SIGALRM, &g_previousAlarm, nullptr);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ZunoTerminationSignals::endWithin(std::chrono::milliseconds bound)
{
    if (!m_installed || g_boundNs > 0)
        return;
    const QByteArray program = QCoreApplication::instance()
        ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit()
        : QByteArray("program");
    const std::size_t length = std::min<std::size_t>(std::size_t(program.size()), sizeof g_program - 1);
    std::copy_n(program.constData(), length, g_program);
    g_program[length] = '\0';
    sigevent ring {};
    ring.sigev_notify = SIGEV_SIGNAL;
    ring.sigev_signo = SIGALRM;
    if (::timer_create(CLOCK_MONOTONIC, &ring, &g_timer) != 0) {
        std::fprintf(stderr, "%s: no timer for the quit's deadline (%s): a stuck quit is not ended\n",
            g_program, std::strerror(errno));
        return;
    }
    struct sigaction action { };
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &g_previousAlarm);
    g_forcedEndNs = 0;
    g_boundNs = std::chrono::nanoseconds(std::max(bound, std::chrono::milliseconds(10))).count();
}

void ZunoTerminationSignals::beginQuit()
{
    if (m_installed)
        startDeadline();
}

void ZunoTerminationSignals::setExitCode(int exitCode)
{
    g_exitCode = exitCode;
}

std::optional<std::chrono::steady_clock::time_point> ZunoTerminationSignals::quitDeadline()
{
    static_assert(std::is_same_v<std::chrono::steady_clock::duration, std::chrono::nanoseconds>);
    const long long forcedEnd = g_forcedEndNs.load();
    if (forcedEnd == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(forcedEnd));
}

std::optional<std::chrono::steady_clock::time_point> ZunoTerminationSignals::storesDeadline()
{
    const auto forcedEnd = quitDeadline();
    if (!forcedEnd)
        return std::nullopt;
    return *forcedEnd - kStoresReserve;
}

void ZunoTerminationSignals::drain()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
