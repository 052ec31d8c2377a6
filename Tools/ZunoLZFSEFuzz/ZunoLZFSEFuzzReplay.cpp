// Runs the fuzz target over files or folders (a corpus, crash files), for builds without libFuzzer.
#include "ZunoFuzzReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    return zunoReplayFuzzInputs(argc, argv,
        "usage: ZunoLZFSEFuzzReplay FILE|FOLDER...   decodes every input as the fuzzer does\n",
        LLVMFuzzerTestOneInput);
}
