// Times the redactor on the texts that cost it the most (an error body of secrets and a long run of
// their letter, the same escaped six layers deep, lines of escapes of 64 KB and of 2 MB), both
// alone and through the error bodies' gate, and prints the time and the peak memory each takes,
// unpinned and pinned side by side. Each case runs in a process of its own, whose peak is told above
// that of a process that does nothing.
//   build/bin/ZunoSecretRedactorBench [--pinned-cores 1] [--runs 5]
#include "ZunoBenchmarkRuns.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoRedactorHostileTexts.h"
#include "ZunoSecretRedactor.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `work` in a child process; its peak resident memory in KiB, or -1 when it failed.
long peakOfChild(const std::function<void()> &work)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        work();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void timeCase(const QString &name, int runs, const std::function<QString()> &call)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const QString shown = call();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (shown.isNull())
            std::fprintf(stderr, "%s: no text\n", qPrintable(name));
    }
    std::sort(times.begin(), times.end());
    ZunoBenchmarkRuns::figure(qPrintable(name), times[times.size() / 2],
        times[std::min(times.size() - 1, times.size() * 95 / 100)]);
}

int runCases(int runs)
{
    const std::vector<ZunoRedactorHostileText> texts = zunoRedactorHostileTexts();
    // Measured with the texts made, as every case inherits them.
    const long idle = peakOfChild([] {});
    int failures = 0;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        for (const bool gate : { false, true }) {
            const QString name = QString::fromLatin1(texts[index].name)
                + (gate ? QStringLiteral(", error body") : QStringLiteral(", redacted"));
            const long peak = peakOfChild([&] {
                const QString &text = texts[index].text;
                const QByteArray body = text.toUtf8();
                timeCase(name, runs, [&] {
                    return gate ? ZunoHttpErrorBody::readableText(body) : ZunoSecretRedactor::redacted(text);
                });
            });
            if (peak < 0 || idle < 0) {
                std::printf("  %s: the run failed\n", qPrintable(name));
                ++failures;
                continue;
            }
            std::printf("  %-52s peak memory %8.1f MiB above an idle process (text %.1f MiB)\n",
                qPrintable(name), double(peak - idle) / 1024.0,
                double(texts[index].text.size() * 2) / (1024.0 * 1024.0));
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the secret redactor on its costliest texts and prints time and peak memory, unpinned and "
        "pinned."));
    parser.addHelpOption();
    const QCommandLineOption pinnedCores(QStringLiteral("pinned-cores"),
        QStringLiteral("Cores of the pinned run (default 1)."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each case (default 5)."),
        QStringLiteral("n"), QStringLiteral("5"));
    parser.addOptions({ pinnedCores, runs });
    parser.process(app);
    const int count = std::max(1, parser.value(runs).toInt());
    if (ZunoBenchmarkRuns::isRun())
        return runCases(count);
    return ZunoBenchmarkRuns::bothWays(
        app.arguments().mid(1), std::max(1, parser.value(pinnedCores).toInt()));
}
