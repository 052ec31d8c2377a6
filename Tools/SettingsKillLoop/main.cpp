// ZunoSettingsKillLoop: starts a writer process that writes the language setting without pause through
// the settings store, kills it with SIGKILL after a random delay, and checks what the kill left: the
// file must read as settings with the language one of those written and the hand-edited lines byte for
// byte, nothing may be left under the runtime folder, and opening the store (as every start does) must
// leave nothing beside the file. Then has two processes write the same settings at once (changes lost),
// and times reads and writes of the store, unpinned and pinned to one processor. Exits 1 on any damaged
// file or surviving leftover.
//
// --processes K --rounds R: only the contention, K processes each making --writes changes of their own
// at once and quitting right after, R rounds; the changes lost in each.
// --language-change: only a language chosen as the studio's settings tab chooses it, with every fsync
// under the configuration folder held --fsync-delay-ms (a preloaded library, as a slow network home
// holds it): the main thread's longest wait (the choice's own calls, and the longest gap between the 1 ms
// ticks of its event loop), the longest a reader on another thread waited, the file's fsyncs and
// renames by thread; then 20 values set from the main thread, and the fsync and rename calls made on it.
//
//   ZunoSettingsKillLoop [--kills N] [--min-ms A] [--max-ms B] [--writes N]
//   ZunoSettingsKillLoop --processes K [--rounds R] [--writes N]
//   ZunoSettingsKillLoop --language-change [--fsync-delay-ms MS]
#include "ZunoDefaults.h"
#include "ZunoLanguage.h"
#include "ZunoLanguageChoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <random>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

const QString kKey = QStringLiteral("com.quarnwell.preferredLanguage");
const QByteArray kHandEdited = "; chosen by hand\nk/=1\nlist=a, \"b\\0c\"\n";

// Waits for the store's pending writes where the store has them.
void finishWrites(auto &defaults)
{
    if constexpr (requires { defaults.waitForPendingWrites(std::chrono::milliseconds(1)); })
        static_cast<void>(defaults.waitForPendingWrites(std::chrono::seconds(30)));
}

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
            // Once the first change is on disk, so a kill finds a language written.
            finishWrites(defaults);
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

// A writing program: "ready" once its store is open, then, told "go" on its standard input, `count`
// changes of its own keys as fast as it can, and it quits.
int runContender(const QString &path, int count, int tag)
{
    ZunoDefaults defaults(path);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    for (int index = 0; index < count; ++index)
        static_cast<void>(defaults.setValue(QStringLiteral("p%1/%2").arg(tag).arg(index), index));
    return 0;
}

// `processes` programs write the same settings at once, each `count` changes: how many each lost.
std::vector<int> contend(const QString &folder, int processes, int count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("contended.conf"));
    QFile::remove(path);
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int tag = 0; tag < processes; ++tag) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--contender"), path, QStringLiteral("--writes"), QString::number(count),
                QStringLiteral("--tag"), QString::number(tag) });
        if (!writer->waitForStarted(10'000) || !writer->waitForReadyRead(30'000))
            return {};
        writers.push_back(std::move(writer));
    }
    for (const auto &writer : writers) {
        writer->write("go\n");
        writer->waitForBytesWritten(10'000);
    }
    for (const auto &writer : writers)
        writer->waitForFinished(120'000);
    const ZunoDefaults after(path);
    std::vector<int> lost;
    for (int tag = 0; tag < processes; ++tag) {
        int missing = 0;
        for (int index = 0; index < count; ++index)
            missing += after.contains(QStringLiteral("p%1/%2").arg(tag).arg(index)) ? 0 : 1;
        lost.push_back(missing);
    }
    return lost;
}

QString lostText(const std::vector<int> &lost)
{
    QStringList each;
    int total = 0;
    for (const int missing : lost) {
        each << QString::number(missing);
        total += missing;
    }
    return QStringLiteral("%1 lost (%2)").arg(total).arg(each.join(QStringLiteral(", ")));
}

// fsync on the main thread, elsewhere; rename on the main thread, elsewhere: as the preloaded library
// counted them under the configuration folder, or nothing without it.
std::vector<unsigned> diskCalls()
{
    using Counts = void (*)(unsigned *);
    const auto counts = reinterpret_cast<Counts>(dlsym(RTLD_DEFAULT, "zunoSlowFsyncCounts"));
    std::vector<unsigned> values(4, 0);
    if (counts)
        counts(values.data());
    return values;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A language chosen as the settings tab chooses it (the picker stores and announces it, then hands it to
// the tab, which does the same), on the main thread of a running event loop, a reader of the settings on
// another thread meanwhile; prints one line of figures for the parent, then one for 20 values set from
// the main thread.
int runLanguageChild(QCoreApplication &app)
{
    ZunoDefaults &store = ZunoDefaults::standard();
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    finishWrites(store);
    const std::vector<unsigned> before = diskCalls();

    std::atomic<bool> reading { true };
    std::atomic<double> longestRead { 0 };
    std::thread reader([&] {
        while (reading.load()) {
            const auto start = std::chrono::steady_clock::now();
            static_cast<void>(ZunoLanguages::current());
            const double took = millisecondsSince(start);
            if (took > longestRead.load())
                longestRead.store(took);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    double longestGap = 0;
    double longestGapBefore = 0;
    double choiceMs = 0;
    double writtenMs = -1;
    auto lastTick = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> chosen;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Before the choice: what the machine's load alone costs the loop.
        double &longest = chosen ? longestGap : longestGapBefore;
        longest = std::max(longest, millisecondsSince(lastTick));
        lastTick = std::chrono::steady_clock::now();
        if (chosen && writtenMs < 0 && store.waitForPendingWrites(std::chrono::milliseconds(0))) {
            writtenMs = millisecondsSince(*chosen);
            QTimer::singleShot(100, &app, &QCoreApplication::quit);
        }
    });
    tick.start();
    QTimer::singleShot(1000, &app, [&] {
        const auto start = std::chrono::steady_clock::now();
        bool followingSystem = false;
        ZunoLanguageChoice::chooseLanguage(ZunoLanguage::tr, followingSystem,
            [](ZunoLanguage language) { ZunoLanguages::setCurrent(language); });
        choiceMs = millisecondsSince(start);
        chosen = start;
    });
    QTimer::singleShot(120'000, &app, &QCoreApplication::quit);
    app.exec();
    reading.store(false);
    reader.join();
    const std::vector<unsigned> after = diskCalls();
    std::printf("language %.3f %.3f %.3f %.1f %u %u %u %u %.3f\n", choiceMs, longestGap, longestRead.load(),
        writtenMs, after[0] - before[0], after[1] - before[1], after[2] - before[2], after[3] - before[3],
        longestGapBefore);

    // Not held: the count is the figure here.
    qputenv("ZUNO_SLOW_FSYNC_MS", "0");
    const std::vector<unsigned> beforeValues = diskCalls();
    for (int index = 0; index < 20; ++index)
        static_cast<void>(store.setValue(QStringLiteral("value%1").arg(index), index));
    finishWrites(store);
    const std::vector<unsigned> afterValues = diskCalls();
    std::printf("values %u %u\n", afterValues[0] - beforeValues[0] + afterValues[2] - beforeValues[2],
        afterValues[1] - beforeValues[1] + afterValues[3] - beforeValues[3]);
    std::fflush(stdout);
    return 0;
}

// Runs runLanguageChild in a child with the fsync-holding library preloaded; prints its figures.
int languageChange(int delayMs)
{
    QTemporaryDir temporary;
    const QString config = temporary.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/ZunoSlowFsync.so");
    environment.insert("ZUNO_SLOW_FSYNC_FOLDER", config);
    environment.insert("ZUNO_SLOW_FSYNC_MS", QString::number(delayMs));
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("LANGUAGE", "en");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--language-child") });
    if (!child.waitForFinished(300'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the language change's run failed\n");
        return 1;
    }
    QList<QByteArray> language;
    QList<QByteArray> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.value(0) == "language" && fields.size() == 10)
            language = fields;
        else if (fields.value(0) == "values" && fields.size() == 3)
            values = fields;
    }
    if (language.isEmpty() || values.isEmpty()) {
        std::fprintf(stderr, "the language change's run gave no figures\n");
        return 1;
    }
    const double choice = language[1].toDouble();
    const double gap = language[2].toDouble();
    std::printf("language change, every fsync under the configuration folder held %d ms:\n", delayMs);
    std::printf("  main thread's longest wait     %10.3f ms (the choice's calls %.3f ms, longest gap between "
                "1 ms ticks %.3f ms)\n",
        std::max(choice, gap), choice, gap);
    std::printf(
        "  (the loop's longest gap in the second before the choice, the machine's load alone: %.3f ms)\n",
        language[9].toDouble());
    std::printf("  longest read on another thread %10.3f ms\n", language[3].toDouble());
    std::printf("  settings on disk after         %10.1f ms\n", language[4].toDouble());
    std::printf("  fsync calls: %s on the main thread, %s on others; renames: %s on the main thread, %s on "
                "others\n",
        language[5].constData(), language[6].constData(), language[7].constData(), language[8].constData());
    std::printf("20 values set from the main thread: %s fsync and rename calls on it, %s on others\n",
        values[1].constData(), values[2].constData());
    return 0;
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
    std::printf("%-9s a change costs its caller %8.1f us, a read (a store opened) %8.1f us, over %d each\n",
        label, write, read, writes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kills a process in the middle of writing the settings, again and again, and checks that the file "
        "reads back whole with its hand-edited lines, that the runtime folder stays empty and that nothing "
        "outlives the next start; then has processes write the same settings at once (changes lost) and "
        "times the store's reads and writes. With --language-change, the main thread's longest wait while "
        "a language is chosen with the settings' fsync held."));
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
    parser.addOption({ QStringLiteral("processes"),
        QStringLiteral("Only the contention: K processes writing the same settings at once."),
        QStringLiteral("K") });
    parser.addOption({ QStringLiteral("rounds"), QStringLiteral("Rounds of the contention."),
        QStringLiteral("R"), QStringLiteral("1") });
    parser.addOption({ QStringLiteral("language-change"),
        QStringLiteral(
            "Only the main thread's waits while a language is chosen, the settings' fsync held.") });
    parser.addOption({ QStringLiteral("fsync-delay-ms"),
        QStringLiteral("How long each fsync under the configuration folder is held."), QStringLiteral("MS"),
        QStringLiteral("3000") });
    parser.addOption({ QStringLiteral("contender"),
        QStringLiteral("Run as another writer of the same settings (internal)."), QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("tag"), QStringLiteral("The contender's number (internal)."),
        QStringLiteral("K"), QStringLiteral("0") });
    parser.addOption({ QStringLiteral("language-child"),
        QStringLiteral("Run as the language change's measured process (internal).") });
    parser.process(app);

    if (parser.isSet(QStringLiteral("writer")))
        return runWriter(parser.value(QStringLiteral("writer")));
    if (parser.isSet(QStringLiteral("contender")))
        return runContender(parser.value(QStringLiteral("contender")),
            std::max(1, parser.value(QStringLiteral("writes")).toInt()),
            parser.value(QStringLiteral("tag")).toInt());
    if (parser.isSet(QStringLiteral("language-child")))
        return runLanguageChild(app);
    if (parser.isSet(QStringLiteral("language-change")))
        return languageChange(std::max(0, parser.value(QStringLiteral("fsync-delay-ms")).toInt()));
    if (parser.isSet(QStringLiteral("processes"))) {
        const int processes = std::max(1, parser.value(QStringLiteral("processes")).toInt());
        const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
        const int writes = std::max(1, parser.value(QStringLiteral("writes")).toInt());
        QTemporaryDir temporary;
        int total = 0;
        for (int round = 0; round < rounds; ++round) {
            const std::vector<int> lost = contend(temporary.path(), processes, writes);
            if (lost.empty()) {
                std::fprintf(stderr, "round %d: a writer did not start\n", round + 1);
                return 2;
            }
            for (const int missing : lost)
                total += missing;
            std::printf("round %d: %d processes, %d changes each: %s\n", round + 1, processes, writes,
                qPrintable(lostText(lost)));
        }
        std::printf("all rounds: %d of %d changes lost\n", total, rounds * processes * writes);
        return 0;
    }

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
    std::printf("two processes writing %d changes each at once: %s\n", writes,
        qPrintable(lostText(contend(folder, 2, writes))));
    timeTheStore(folder, writes, "unpinned");
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
        timeTheStore(folder, writes, "pinned");
    return damaged == 0 && survivingAfterOpen == 0 && leftInRuntime == 0 ? 0 : 1;
}
