// Runs the redactor's fuzz target without libFuzzer: over files or folders (a corpus, crash files), and
// over inputs drawn from a seeded generator, so a plain build can run the same checks.
#include "ZunoFuzzReplay.h"
#include "ZunoSecretRedactorFuzzTarget.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const char *usage = "usage: ZunoSecretRedactorFuzzReplay [--runs N] [--seed S] [FILE|FOLDER...]\n"
                        "  plants a secret as each input chooses and checks that the redactor hides it;\n"
                        "  --runs N draws N inputs from a generator seeded with S (default 1) as well.\n"
                        "  Exit status 1 when a secret was kept (each such case is printed).\n";
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, { "--runs=", "--seed=" }))
        return *exitCode;
    unsigned long runs = 0;
    unsigned long seed = 1;
    std::size_t count = 0;
    std::size_t kept = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word(argv[i]);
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
        zunoForEachFuzzInput(word, [&](const std::uint8_t *data, std::size_t size) {
            kept += zunoSecretRedactorFuzzOne(data, size, false) ? 0 : 1;
            ++count;
        });
    }
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    std::vector<std::uint8_t> input;
    for (unsigned long run = 0; run < runs; ++run) {
        input.resize(16 + random() % 48);
        for (std::uint8_t &byte : input)
            byte = static_cast<std::uint8_t>(random());
        kept += zunoSecretRedactorFuzzOne(input.data(), input.size(), false) ? 0 : 1;
        ++count;
    }
    std::printf("checked %zu inputs, secret kept in %zu\n", count, kept);
    return kept == 0 ? 0 : 1;
}
