// ZunoSettingsKillLoop: starts a writer process that writes the language setting without pause through
// the settings store, kills it with SIGKILL after a random delay, and checks what the kill left: the
// file must read as settings with the language one of those written and the hand-edited lines byte for
// byte, nothing may be left under the runtime folder, and opening the store (as every start does) must
// leave nothing beside the file. Then has this process and another write the same settings at once
// (writes lost, the longest a write held its caller), and times reads and writes of the store, unpinned
// and pinned to one processor. Exits 1 on any damaged file or surviving leftover.
//
//   ZunoSettingsKillLoop [--kills N] [--min-ms A] [--max-ms B] [--writes N]
#include "ZunoDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sched.h>
#include <thread>

namespace {

const QString kKey = QStringLiteral("com.quarnwell.preferredLanguage");
const QByteArray kHandEdited = "; chosen by hand\nk/=1\nlist=a, \"b\\0c\"\n";

// The child: writes forever; "ready" on standard output after the first write.
int runWriter(const QString &path)
{
    ZunoDefaults defaults(path);
    // Some size, so that a kill often lands inside a write.
    const QString filler = QStringLiteral("x").repeated(20000);
    for (int generation = 0;; ++generation) {
        static_cast<void>(
            defaults.setValue(kKey, generation % 2 ? QStringLiteral("tr") : QStringLiteral("de")));
        static_cast<void>(defaults.setValue(QStringLiteral("filler"), filler + QString::number(generation)));
        if (generation == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

// Waits for the store's pending writes where the store has them.
void finishWrites(auto &defaults)
{
    if constexpr (requires { defaults.waitForPendingWrites(std::chrono::milliseconds(1)); })
        static_cast<void>(defaults.waitForPendingWrites(std::chrono::seconds(30)));
}

// The other program: `count` writes of its own keys as fast as it can.
int runContender(const QString &path, int count)
{
    ZunoDefaults defaults(path);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int index = 0; index < count; ++index)
        static_cast<void>(defaults.setValue(QStringLiteral("theirs/%1").arg(index), index));
    finishWrites(defaults);
    return 0;
}

// This program and another write the same settings at once: how many writes were lost, and the longest
// a write held its caller.
void contend(const QString &folder, int count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("contended.conf"));
    QFile::remove(path);
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--contender"), path, QStringLiteral("--writes"), QString::number(count) });
    if (!other.waitForStarted(10'000) || !other.waitForReadyRead(30'000))
        return;
    ZunoDefaults defaults(path);
    double longest = 0;
    int refused = 0;
    for (int index = 0; index < count; ++index) {
        const auto start = std::chrono::steady_clock::now();
        refused += defaults.setValue(QStringLiteral("ours/%1").arg(index), index) ? 0 : 1;
        longest = std::max(longest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    finishWrites(defaults);
    other.waitForFinished(60'000);
    const ZunoDefaults after(path);
    int lost = 0;
    for (int index = 0; index < count; ++index) {
        lost += after.contains(QStringLiteral("ours/%1").arg(index)) ? 0 : 1;
        lost += after.contains(QStringLiteral("theirs/%1").arg(index)) ? 0 : 1;
    }
    std::printf(
        "two writers, %d writes each: %d lost (%d refused here), longest a write held its caller %.1f ms\n",
        count, lost, refused, longest);
}

QStringList leftovers(const QString &folder, const QString &name)
{
    QStringList found;
    for (const QString &entry :
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry != name && entry != name + QStringLiteral(".lock"))
            found << entry;
    }
    return found;
}

double microsecondsPer(int count, const std::function<void(int)> &step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < count; ++index)
        step(index);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count()
        / count;
}

void timeTheStore(const QString &folder, int writes, const char *label)
{
    const QString path = QDir(folder).filePath(QStringLiteral("timed.conf"));
    QFile::remove(path);
    ZunoDefaults defaults(path);
    const double write = microsecondsPer(writes, [&defaults](int index) {
        static_cast<void>(defaults.setValue(QStringLiteral("key%1").arg(index % 20), index));
    });
    const double read = microsecondsPer(writes, [&path](int) { ZunoDefaults(path).value(kKey); });
    std::printf(
        "%-9s write %8.1f us, read (a store opened) %8.1f us, over %d each\n", label, write, read, writes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kills a process in the middle of writing the settings, again and again, and checks that the file "
        "reads back whole with its hand-edited lines, that the runtime folder stays empty and that nothing "
        "outlives the next start; then times the store's reads and writes."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("kills"), QStringLiteral("How many kills."), QStringLiteral("N"),
        QStringLiteral("100") });
    parser.addOption({ QStringLiteral("min-ms"), QStringLiteral("Shortest delay before a kill."),
        QStringLiteral("A"), QStringLiteral("1") });
    parser.addOption({ QStringLiteral("max-ms"), QStringLiteral("Longest delay before a kill."),
        QStringLiteral("B"), QStringLiteral("40") });
    parser.addOption({ QStringLiteral("writes"), QStringLiteral("Writes and reads timed."),
        QStringLiteral("N"), QStringLiteral("200") });
    parser.addOption({ QStringLiteral("writer"), QStringLiteral("Run as the writer process (internal)."),
        QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("contender"),
        QStringLiteral("Run as the other writer of the same settings (internal)."), QStringLiteral("FILE") });
    parser.process(app);

    if (parser.isSet(QStringLiteral("writer")))
        return runWriter(parser.value(QStringLiteral("writer")));
    if (parser.isSet(QStringLiteral("contender")))
        return runContender(parser.value(QStringLiteral("contender")),
            std::max(1, parser.value(QStringLiteral("writes")).toInt()));

    const int kills = std::max(1, parser.value(QStringLiteral("kills")).toInt());
    const int minMs = std::max(0, parser.value(QStringLiteral("min-ms")).toInt());
    const int maxMs = std::max(minMs, parser.value(QStringLiteral("max-ms")).toInt());
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(QStringLiteral("config"));
    const QString runtime = temporary.filePath(QStringLiteral("runtime"));
    QDir().mkpath(folder);
    QDir().mkpath(runtime);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString name = QStringLiteral("ZunoCam.conf");
    const QString path = QDir(folder).filePath(name);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("[General]\n" + kHandEdited) < 0)
            return 2;
    }

    std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> delay(minMs, maxMs);
    int damaged = 0;
    int leftByKill = 0;
    int leftInRuntime = 0;
    int survivingAfterOpen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--writer"), path });
        if (!writer.waitForStarted(10'000) || !writer.waitForReadyRead(30'000)) {
            std::fprintf(stderr, "kill %d: the writer did not start writing\n", kill + 1);
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished(10'000);

        leftByKill += leftovers(folder, name).isEmpty() ? 0 : 1;
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QString language = ZunoDefaults(path).string(kKey);
        if (!bytes.contains(kHandEdited)
            || (language != QLatin1String("tr") && language != QLatin1String("de"))) {
            ++damaged;
            std::fprintf(stderr, "kill %d: the file is damaged (%lld bytes, language \"%s\")\n", kill + 1,
                static_cast<long long>(bytes.size()), qPrintable(language));
        }
        // What every start does first.
        const ZunoDefaults reopened(path);
        const QStringList surviving = leftovers(folder, name);
        if (!surviving.isEmpty()) {
            survivingAfterOpen += int(surviving.size());
            std::fprintf(stderr, "kill %d: left after the next start: %s\n", kill + 1,
                qPrintable(surviving.join(QStringLiteral(", "))));
        }
    }

    leftInRuntime
        = int(QDir(runtime).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size());
    std::printf("kills:                               %d (each %d-%d ms after the first write)\n", kills,
        minMs, maxMs);
    std::printf("files damaged or hand edits lost:    %d\n", damaged);
    std::printf("kills that left a file beside:       %d\n", leftByKill);
    std::printf("left in the runtime folder:          %d\n", leftInRuntime);
    std::printf("left after the next start:           %d\n", survivingAfterOpen);

    const int writes = std::max(1, parser.value(QStringLiteral("writes")).toInt());
    contend(folder, writes);
    timeTheStore(folder, writes, "unpinned");
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        timeTheStore(folder, writes, "pinned");
    return damaged == 0 && survivingAfterOpen == 0 && leftInRuntime == 0 ? 0 : 1;
}
