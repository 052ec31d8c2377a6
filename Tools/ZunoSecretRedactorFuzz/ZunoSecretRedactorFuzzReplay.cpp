// Runs the redactor's fuzz target without libFuzzer: over files or folders (a corpus, crash files), and
// over inputs drawn from a seeded generator, so a plain build can run the same checks; and checks the
// time the redactor takes on its costliest texts.
#include "ZunoFuzzReplay.h"
#include "ZunoRedactorHostileTexts.h"
#include "ZunoSecretRedactor.h"
#include "ZunoSecretRedactorFuzzTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The best of three runs on each costly text against its budget: a redactor that goes back over the
// text per secret or per layer takes seconds on them.
int checkTime()
{
    // Counts texts over their budget, plus every run whose redaction came back empty. One text can
    // therefore add up to four, and any count makes the check fail.
    int over = 0;
    for (const ZunoRedactorHostileText &hostile : zunoRedactorHostileTexts()) {
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const QString shown = ZunoSecretRedactor::redacted(hostile.text);
            const double ms
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Keeps the fastest of the three runs, so a single slow run caused by other load does
            // not fail the budget.
            best = run == 0 ? ms : std::min(best, ms);
            if (shown.isEmpty())
                ++over;
        }
        const bool fits = best <= hostile.budgetMs;
        over += fits ? 0 : 1;
        std::printf("%-48s %9.2f ms (budget %.0f ms)%s\n", hostile.name, best, hostile.budgetMs,
            fits ? "" : "  OVER");
    }
    return over == 0 ? 0 : 1;
}

// Minor page faults of the whole process so far. Only the difference taken around one call in
// measuredAlone has a meaning.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct SizeFigure {
    // -1 marks a measurement that failed; perCharacter stops with status 1 when it sees it.
    double nsPerCharacter = -1;
    double faultsPerThousand = 0;
};

// The best of `runs` redactions of `text` and the page faults of that run, in a process of its own: what
// the allocator keeps after a larger text would spare a smaller one the pages it must otherwise take.
SizeFigure measuredAlone(const QString &text, unsigned long runs)
{
    // The pipe carries the raw bytes of a SizeFigure from the child back to the parent. Both sides
    // run the same program, so the layout matches.
    int out[2];
    if (pipe(out) != 0)
        return {};
    // Flushing before fork keeps output buffered in the parent from being written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    if (child == 0) {
        close(out[0]);
        SizeFigure figure;
        double best = 0;
        long fewestFaults = 0;
        // At least one run, even when `runs` is 0, so `best` and the division below always have a
        // measured value.
        for (unsigned long run = 0; run < std::max(1ul, runs); ++run) {
            const long faultsBefore = minorFaults();
            const auto start = std::chrono::steady_clock::now();
            const QString shown = ZunoSecretRedactor::redacted(text);
            const double ns
                = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            const long runFaults = minorFaults() - faultsBefore;
            // _exit in the child, so a failed redaction shows up as a nonzero status, and the
            // parent returns the empty figure.
            if (shown.isEmpty())
                _exit(1);
            best = run == 0 ? ns : std::min(best, ns);
            // The fewest faults are kept separately from the best time, so the two may come from
            // different runs.
            fewestFaults = run == 0 ? runFaults : std::min(fewestFaults, runFaults);
        }
        // For example, 10,000,000 ns on 65,536 characters gives about 152.6 ns per character. 300
        // faults give 300 × 1000 / 65,536, about 4.58 per thousand characters.
        figure.nsPerCharacter = best / double(text.size());
        figure.faultsPerThousand = double(fewestFaults) * 1000.0 / double(text.size());
        const bool written = write(out[1], &figure, sizeof figure) == ssize_t(sizeof figure);
        _exit(written ? 0 : 1);
    }
    // The parent closes its write end so that read returns 0 rather than blocking when the child
    // exits without writing.
    close(out[1]);
    SizeFigure figure;
    const bool read = ::read(out[0], &figure, sizeof figure) == ssize_t(sizeof figure);
    close(out[0]);
    int status = 0;
    // Reaps the child. The figure is used only when all its bytes arrived and the child exited
    // with 0.
    const bool ended = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return read && ended ? figure : SizeFigure {};
}

// The time per character of each kind of text at 64 KB, 256 KB and 1 MB (the best of `runs`), and how
// much it grows from the first to the last: a redactor linear in the text keeps it flat.
int perCharacter(unsigned long runs)
{
    // The ordinary path first: a short log line with no secret, redacted many times.
    const QString lines[] = {
        QStringLiteral(
            "2026-01-01 12:00:01 [camera] started 1280x720 at 30 fps on /dev/video0 (MJPG), 3 buffers"),
        QStringLiteral("GET https://api.example.com/v1/models?page=2&limit=50 returned 200 in 123 ms"),
    };
    constexpr int kLineRepeats = 20000;
    for (const QString &line : lines) {
        double best = 0;
        for (unsigned long run = 0; run < std::max(1ul, runs); ++run) {
            qsizetype shownCharacters = 0;
            const auto start = std::chrono::steady_clock::now();
            // Times 20,000 redactions together and divides, because one short line takes too
            // little time to measure alone. Each run gives a mean; the best run is kept.
            for (int i = 0; i < kLineRepeats; ++i)
                shownCharacters += ZunoSecretRedactor::redacted(line).size();
            const double ns
                = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
                / kLineRepeats;
            // A line with no secret must come back with the same length. Any difference over the
            // 20,000 calls returns 1 before anything is printed for that line.
            if (shownCharacters != line.size() * kLineRepeats)
                return 1;
            best = run == 0 ? ns : std::min(best, ns);
        }
        std::printf(
            "a plain log line of %lld characters: %.0f ns\n", static_cast<long long>(line.size()), best);
    }
    // Each size in a process of its own (see measuredAlone). Past the caches' size the time per character
    // must stay as it is: 4 MB against 1 MB tells growth from the step a text takes out of them.
    const qsizetype sizes[] = { 64 * 1024, 256 * 1024, 1024 * 1024, 4096 * 1024 };
    constexpr int kSizes = int(std::size(sizes));
    // Page faults tell memory taken fresh from the system, which a call pays for page by page.
    std::printf("%-40s %8s %8s %8s %8s %8s %8s %s\n", "ns per character", "64 KB", "256 KB", "1 MB", "4 MB",
        "1M/64K", "4M/1M", "(page faults per 1,000 characters)");
    // Building the texts at size 1 only counts the kinds. Each kind's name is taken from the texts
    // built at the real sizes.
    for (std::size_t kind = 0; kind < zunoRedactorScaledTexts(1).size(); ++kind) {
        double perChar[kSizes] = {};
        double faults[kSizes] = {};
        const char *name = "";
        for (int s = 0; s < kSizes; ++s) {
            const auto texts = zunoRedactorScaledTexts(sizes[s]);
            name = texts[kind].first;
            const SizeFigure figure = measuredAlone(texts[kind].second, runs);
            if (figure.nsPerCharacter < 0)
                return 1;
            perChar[s] = figure.nsPerCharacter;
            faults[s] = figure.faultsPerThousand;
        }
        // The two ratios compare 1 MB with 64 KB and 4 MB with 1 MB. A redactor linear in the text
        // keeps both near 1.00, while one that grows with the text pushes them upward.
        std::printf("%-40s %8.1f %8.1f %8.1f %8.1f %8.2f %8.2f (%.2f %.2f %.2f %.2f)\n", name, perChar[0],
            perChar[1], perChar[2], perChar[3], perChar[2] / perChar[0], perChar[3] / perChar[2], faults[0],
            faults[1], faults[2], faults[3]);
    }
    return 0;
}

// The cut bodies' check alone, counted.
int cutBodiesCount(std::mt19937 &random, unsigned long runs, bool quiet)
{
    std::size_t leaked = 0;
    std::size_t lost = 0;
    std::size_t changed = 0;
    std::vector<std::uint8_t> input;
    for (unsigned long run = 0; run < runs; ++run) {
        // Inputs of 16 to 63 bytes. cutBodiesCount stretches them with its own generator, so they
        // still choose long secrets.
        input.resize(16 + random() % 48);
        for (std::uint8_t &byte : input)
            byte = static_cast<std::uint8_t>(random());
        const ZunoCutBodyResult result = zunoSecretRedactorCutBodyOne(input.data(), input.size(), quiet);
        leaked += result.leaked ? 1 : 0;
        lost += result.plainLost ? 1 : 0;
        changed += result.changedAgain ? 1 : 0;
    }
    const auto per10k
        = [runs](std::size_t count) { return runs ? double(count) * 10000.0 / double(runs) : 0.0; };
    std::printf(
        "cut bodies: %lu runs, secret shown in %zu (%.1f per 10,000), words of explanation lost in %zu "
        "(%.1f per 10,000), changed when redacted again in %zu (%.1f per 10,000)\n",
        runs, leaked, per10k(leaked), lost, per10k(lost), changed, per10k(changed));
    // Exits 1 when any run leaked, lost its explaining words or changed when redacted again.
    return leaked + lost + changed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage = "usage: ZunoSecretRedactorFuzzReplay [--runs N] [--seed S] [FILE|FOLDER...]\n"
                        "       ZunoSecretRedactorFuzzReplay --cut-bodies [--runs N] [--seed S] [--quiet]\n"
                        "       ZunoSecretRedactorFuzzReplay --time [--runs N] ...\n"
                        "       ZunoSecretRedactorFuzzReplay --per-character [--runs N]\n"
                        "  plants a secret as each input chooses and checks that the redactor hides it;\n"
                        "  --runs N draws N inputs from a generator seeded with S (default 1) as well.\n"
                        "  Exit status 1 when a secret was kept (each such case is printed).\n"
                        "  --cut-bodies runs only the check of secrets in cut, escaped JSON bodies and\n"
                        "  counts its leaks, lost words of explanation and texts a second redaction\n"
                        "  changes, per 10,000 runs; --quiet prints the counts alone.\n"
                        "  --time redacts the costliest texts known and exits 1 when one takes longer\n"
                        "  than its budget (50 ms for 64 KB, 1 s for 2 MB; the best of three runs).\n"
                        "  --per-character prints the time a plain short log line takes and the time\n"
                        "  per character of kinds of text at 64 KB, 256 KB, 1 MB and 4 MB (the best of\n"
                        "  N runs, default 5, each size in a process of its own), its growth, and the\n"
                        "  page faults the calls took.\n"
                        "  --one K C redacts the text of kind K (0 for the first kind --per-character\n"
                        "  lists) and C characters once and prints its time (for valgrind's tools too).\n";
    // When this returns an exit code, main returns it before any argument is read.
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage,
            { "--runs=", "--seed=", "--time", "--cut-bodies", "--quiet", "--per-character", "--one=" }))
        return *exitCode;
    // With runs at 0, the default mode draws no generated inputs; --per-character then uses 5.
    unsigned long runs = 0;
    unsigned long seed = 1;
    std::size_t count = 0;
    std::size_t kept = 0;
    bool time = false;
    bool cutBodies = false;
    bool quiet = false;
    bool perCharacterTimes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word(argv[i]);
        if (word == "--per-character") {
            perCharacterTimes = true;
            continue;
        }
        // --one acts as soon as it is read and returns, so any later word is never read. Without
        // two words after it, it falls through to be replayed as a file or folder.
        if (word == "--one" && i + 2 < argc) {
            const auto texts = zunoRedactorScaledTexts(std::atol(argv[i + 2]));
            const std::size_t kind = std::strtoul(argv[i + 1], nullptr, 10);
            if (kind >= texts.size()) {
                std::fprintf(stderr, "--one: no kind %s\n%s", argv[i + 1], usage);
                return 2;
            }
            const QString &text = texts[kind].second;
            const auto start = std::chrono::steady_clock::now();
            const bool shown = !ZunoSecretRedactor::redacted(text).isEmpty();
            const double ns
                = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
            std::printf("%s, %lld characters: %.1f ns per character\n", texts[kind].first,
                static_cast<long long>(text.size()), ns / double(std::max<qsizetype>(1, text.size())));
            return shown ? 0 : 1;
        }
        if (word == "--time" || word == "--cut-bodies" || word == "--quiet") {
            (word == "--time" ? time : word == "--quiet" ? quiet : cutBodies) = true;
            continue;
        }
        // The number must take up the whole next word: "--runs 10k" stops strtoul at 'k' and exits
        // with 2. A final --runs with nothing after it falls through to be replayed as a path.
        if ((word == "--runs" || word == "--seed") && i + 1 < argc) {
            char *end = nullptr;
            const unsigned long number = std::strtoul(argv[++i], &end, 10);
            if (!end || *end != '\0') {
                std::fprintf(stderr, "%s wants a number\n%s", word.c_str(), usage);
                return 2;
            }
            (word == "--runs" ? runs : seed) = number;
            continue;
        }
        // Any other word is a file or folder replayed right away, so these inputs are counted
        // before the generated ones.
        zunoForEachFuzzInput(word, [&](const std::uint8_t *data, std::size_t size) {
            // zunoSecretRedactorFuzzOne returns false when a check failed, which counts as a
            // secret kept.
            kept += zunoSecretRedactorFuzzOne(data, size, false) ? 0 : 1;
            ++count;
        });
    }
    if (perCharacterTimes)
        return perCharacter(runs == 0 ? 5 : runs);
    // The seed is cut to 32 bits. The same seed draws the same inputs on every run of the tool.
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    // --cut-bodies returns its own status; the generated-input loop below does not run in this
    // mode.
    if (cutBodies)
        return cutBodiesCount(random, runs, quiet);
    std::vector<std::uint8_t> input;
    for (unsigned long run = 0; run < runs; ++run) {
        input.resize(16 + random() % 48);
        for (std::uint8_t &byte : input)
            byte = static_cast<std::uint8_t>(random());
        kept += zunoSecretRedactorFuzzOne(input.data(), input.size(), false) ? 0 : 1;
        ++count;
    }
    // The count line is left out only when --time was given and nothing was checked.
    if (count > 0 || !time)
        std::printf("checked %zu inputs, secret kept in %zu\n", count, kept);
    const int timeCode = time ? checkTime() : 0;
    // A kept secret makes the status 1 whatever the time check returned; otherwise the time check
    // decides it.
    return kept == 0 ? timeCode : 1;
}
