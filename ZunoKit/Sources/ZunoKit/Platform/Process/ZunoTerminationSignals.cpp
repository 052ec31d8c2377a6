#include "ZunoTerminationSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals { SIGTERM, SIGINT, SIGHUP };
int g_pipe[2] = { -1, -1 };
struct sigaction g_previous[kSignals.size()];
struct sigaction g_previousAlarm;

// Read by the handlers, so lock-free atomics only. A bound of 0: no deadline (endWithin not called).
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_boundSeconds { 0 };
// The signal that asked for the quit; 0 before one came.
std::atomic<int> g_firstSignal { 0 };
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
    Line &operator<<(int number)
    {
        char digits[12];
        int count = 0;
        unsigned value = number < 0 ? 0U : unsigned(number);
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value && count < int(sizeof digits));
        while (count > 0 && length < sizeof text - 1)
            text[length++] = digits[--count];
        return *this;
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

// Says why on stderr when that cannot wait (a full pipe nobody reads would), then ends the process by
// `signalNumber`'s default action, so its parent sees what ended it. Async-signal-safe.
[[noreturn]] void endBySignal(int signalNumber, const Line &why)
{
    pollfd error { STDERR_FILENO, POLLOUT, 0 };
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT)) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.text, why.length);
    }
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

void onSignal(int signalNumber)
{
    const int saved = errno;
    if (const int bound = g_boundSeconds.load(); bound > 0) {
        int expected = 0;
        if (!g_firstSignal.compare_exchange_strong(expected, signalNumber)) {
            Line why;
            why << g_program << ": " << signalName(signalNumber) << " while quitting after "
                << signalName(expected) << "; ending now\n";
            endBySignal(signalNumber, why);
        }
        // Kept by the kernel, whatever every thread of the process is doing.
        ::alarm(unsigned(bound));
    }
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void onAlarm(int)
{
    const int signalNumber = g_firstSignal.load();
    if (signalNumber == 0)
        return;
    Line why;
    why << g_program << ": the quit asked by " << signalName(signalNumber) << " did not end within "
        << g_boundSeconds.load() << " s; ending now\n";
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
    if (g_boundSeconds > 0 && g_firstSignal == 0) {
        g_boundSeconds = 0;
        sigaction(SIGALRM, &g_previousAlarm, nullptr);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ZunoTerminationSignals::endWithin(std::chrono::seconds bound)
{
    if (!m_installed || g_boundSeconds > 0)
        return;
    const QByteArray program = QCoreApplication::instance()
        ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit()
        : QByteArray("program");
    const std::size_t length = std::min<std::size_t>(std::size_t(program.size()), sizeof g_program - 1);
    std::copy_n(program.constData(), length, g_program);
    g_program[length] = '\0';
    struct sigaction action { };
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &g_previousAlarm);
    g_boundSeconds = int(std::max<std::chrono::seconds::rep>(bound.count(), 1));
}

void ZunoTerminationSignals::drain()
{
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
