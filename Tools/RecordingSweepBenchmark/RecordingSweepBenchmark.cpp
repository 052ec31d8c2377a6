// The sweep of earlier recordings, proving a killed recording of one-frame fragments its own: a
// recording whose every frame is a fragment of its own (the fragment boxes and the frame the writer
// writes for a one-frame take, repeated with their sequence numbers and times counted on), held room
// and all. For each size (4,000, 8,000 and 16,000 fragments by default) the sweep is run R times
// (the room held again before each): its time (median and p95) and the most memory it took above
// what the process held before it (peak resident set, VmHWM, reset before each run).
// Runs twice, unpinned and pinned to two CPUs (--cores N to change, 0 for the unpinned run alone), and
// prints both side by side.
#include "CameraMP4BoxReader.h"
#include "CameraMP4FragmentScanner.h"
#include "CameraMP4IndexBuilder.h"
#include "CameraMP4Writer.h"
#include "CameraRecorderFrame.h"
#include "CameraRecordingSweep.h"
#include "ZunoBenchmarkRuns.h"
#include "ZunoToolCommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reader = CameraMP4BoxReader;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kHeldBytes = 1024 * 1024;

// The writer's movie box, and its first fragment (box and media data) of a one-frame take.
struct OneFrame {
    Bytes movie;
    Bytes fragment;
    Bytes mediaData;
    std::uint32_t duration = 0;
};

std::optional<OneFrame> writeOneFrame(const QString &folder)
{
    const QString path = folder + QStringLiteral("/one-frame.mp4");
    {
        constexpr int kSide = 64;
        std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4, 0x80);
        CameraMP4Writer writer(path, CameraMP4Writer::Settings { kSide, kSide, 200'000, 30, 0 });
        const CameraRecorderFrame frame { pixels.data(), kSide, kSide, kSide * 4, 0.0 };
        for (int attempt = 0; attempt < 2000 && !writer.isReadyForMoreMediaData(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!writer.append(frame) || writer.finish() != CameraMP4Writer::Status::completed)
            return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    const Bytes bytes(content.begin(), content.end());
    const Reader reader(bytes);
    const auto boxes = reader.children(CameraMP4IndexBuilder::kHeaderBytes, bytes.size());
    if (!boxes || boxes->size() < 3)
        return std::nullopt;
    const auto copy = [&](const Reader::Box &box) {
        return Bytes(bytes.begin() + box.offset, bytes.begin() + box.end());
    };
    OneFrame one { copy((*boxes)[0]), copy((*boxes)[1]), copy((*boxes)[2]), 0 };
    CameraMP4FragmentScanner scanner;
    Bytes output = one.movie;
    output.insert(output.end(), one.fragment.begin(), one.fragment.end());
    output.insert(output.end(), one.mediaData.begin(), one.mediaData.end());
    if (!scanner.feed(output.data(), output.size(), CameraMP4IndexBuilder::kHeaderBytes)
        || scanner.samples().size() != 1)
        return std::nullopt;
    one.duration = scanner.samples().front().duration;
    return one;
}

void put(Bytes &bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * (width - 1 - i)));
}

// A killed recording of `fragments` one-frame fragments: the writer's start, its movie box, then the
// fragment repeated, each with its sequence number and decoding time.
std::optional<Bytes> recordingOf(const OneFrame &one, int fragments)
{
    Bytes file = CameraMP4IndexBuilder::headerWhileWriting();
    file.insert(file.end(), one.movie.begin(), one.movie.end());
    const Reader reader(one.fragment);
    const auto fragment = reader.boxAt(0, one.fragment.size());
    const auto header = fragment ? reader.child(*fragment, "mfhd") : std::nullopt;
    const auto track = fragment ? reader.child(*fragment, "traf") : std::nullopt;
    const auto decodeTime = track ? reader.child(*track, "tfdt") : std::nullopt;
    if (!header || !decodeTime || reader.u8(decodeTime->body()) != 1)
        return std::nullopt;
    Bytes copy = one.fragment;
    for (int i = 0; i < fragments; ++i) {
        put(copy, header->body() + 4, std::uint64_t(i) + 1, 4);
        put(copy, decodeTime->body() + 4, std::uint64_t(i) * one.duration, 8);
        file.insert(file.end(), copy.begin(), copy.end());
        file.insert(file.end(), one.mediaData.begin(), one.mediaData.end());
    }
    return file;
}

// The resident set now, or its peak since the last reset (VmRSS, VmHWM), in bytes.
std::uint64_t memory(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == field) {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    return bool(clear << "5" << std::flush);
}

bool holdRoom(const QByteArray &fileName, std::uint64_t size)
{
    const int fd = ::open(fileName.constData(), O_WRONLY | O_CLOEXEC);
    const bool held = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(size), off_t(kHeldBytes)) == 0;
    if (fd >= 0)
        ::close(fd);
    return held;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

int measure(const std::vector<int> &sizes, int runs)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const std::optional<OneFrame> one = writeOneFrame(folder.path());
    if (!one) {
        std::fprintf(stderr, "the writer's one-frame take could not be made or read\n");
        return 2;
    }
    int exitCode = 0;
    for (const int fragments : sizes) {
        const std::optional<Bytes> bytes = recordingOf(*one, fragments);
        const QString path
            = folder.filePath(QStringLiteral("ZunoCam-20250314-%1.mp4").arg(100000 + fragments));
        const QByteArray fileName = QFile::encodeName(path);
        QFile file(path);
        if (!bytes || !file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(bytes->data()), qint64(bytes->size()))
                != qint64(bytes->size())
            || !file.flush()) {
            std::fprintf(stderr, "the recording of %d fragments could not be written\n", fragments);
            return 2;
        }
        file.close();
        std::vector<double> milliseconds;
        std::uint64_t peak = 0;
        int taken = 0;
        for (int run = 0; run < runs; ++run) {
            if (!holdRoom(fileName, bytes->size()) || !resetPeakMemory()) {
                std::fprintf(stderr, "room could not be held, or the peak memory reset\n");
                return 2;
            }
            const std::uint64_t before = memory("VmRSS:");
            const auto start = std::chrono::steady_clock::now();
            const CameraRecordingSweep::Outcome outcome = CameraRecordingSweep::sweep(fileName);
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            peak = std::max(peak, memory("VmHWM:") - std::min(before, memory("VmHWM:")));
            taken += outcome.givenBack > 0;
        }
        std::printf(
            "%5d fragments, file %7.1f KB: taken in %d of %d runs, peak memory +%.1f KB (%.2f x the file)\n",
            fragments, double(bytes->size()) / 1024, taken, runs, double(peak) / 1024,
            double(peak) / double(bytes->size()));
        if (taken != runs)
            exitCode = 1;
        const std::string name = "proof of " + std::to_string(fragments) + " one-frame fragments";
        ZunoBenchmarkRuns::figure(
            name.c_str(), percentile(milliseconds, 0.5), percentile(milliseconds, 0.95));
    }
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage
        = "usage: ZunoRecordingSweepBenchmark [--cores N] [--fragments N[,N...]] [--runs R]\n"
          "  The sweep's proof of a killed recording of one-frame fragments (4000,8000,16000):\n"
          "  its time over R runs (5) and its peak memory, run unpinned and pinned to N CPUs\n"
          "  (2; 0: the unpinned run alone).\n";
    if (const auto exitCode
        = zunoCheckToolArguments(argc, argv, usage, { "--cores=", "--fragments=", "--runs=" }))
        return *exitCode;
    int cores = 2;
    int runs = 5;
    std::vector<int> sizes { 4000, 8000, 16000 };
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--cores")
            cores = std::clamp(args[++i].toInt(), 0, 64);
        else if (args[i] == "--runs")
            runs = std::clamp(args[++i].toInt(), 1, 100);
        else if (args[i] == "--fragments") {
            sizes.clear();
            for (const QString &size : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts))
                sizes.push_back(std::clamp(size.toInt(), 1, 1'000'000));
        }
    }
    if (cores > 0 && !ZunoBenchmarkRuns::isRun())
        return ZunoBenchmarkRuns::bothWays(args.mid(1), cores);
    return measure(sizes, runs);
}
