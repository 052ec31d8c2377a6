#pragma once

// What the fuzz replay programs share, for builds without libFuzzer: reading files or folders (a corpus,
// crash files) and handing each one's bytes to the fuzz target, as libFuzzer does.
#include "ZunoToolCommandLine.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Calls `each(data, size)` with the bytes of the file at `path`, or of every regular file below it when
// it is a folder.
template <typename Each> void zunoForEachFuzzInput(const std::filesystem::path &path, Each &&each)
{
    const auto readOne = [&each](const std::filesystem::path &file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        each(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    };
    if (std::filesystem::is_directory(path)) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
            if (entry.is_regular_file())
                readOne(entry.path());
        }
    } else {
        readOne(path);
    }
}

// The whole replay program of a target with no options of its own: every argument is a file or folder.
inline int zunoReplayFuzzInputs(
    int argc, char **argv, const char *usage, int (*target)(const std::uint8_t *, std::size_t))
{
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, {}))
        return *exitCode;
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        zunoForEachFuzzInput(argv[i], [&](const std::uint8_t *data, std::size_t size) {
            target(data, size);
            ++count;
        });
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
