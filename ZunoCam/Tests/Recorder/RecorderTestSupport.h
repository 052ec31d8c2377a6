#pragma once

#include "CameraRecorderFrame.h"
#include "CameraRecordingFile.h"
#include "CameraVideoRecorder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a test reads back from an MP4 file through libavformat and libavcodec.
struct RecorderProbe {
    bool opened = false;
    QString codecName;
    int profile = -1; // FF_PROFILE_H264_*
    int width = 0;
    int height = 0;
    QString colorSpace;
    QString colorPrimaries;
    QString colorTransfer;
    QString colorRange;
    std::int64_t packets = 0;
    std::int64_t mediaBytes = 0; // the packets' bytes
    std::int64_t headerFrames = 0; // the frame count the file's header gives; 0 when it gives none
    double durationSeconds = 0; // the stream's duration
    std::vector<double> packetDurations; // seconds, in file order
    // Y, Cb, Cr of the first decoded picture at the probe point.
    int firstY = -1;
    int firstCb = -1;
    int firstCr = -1;
};

RecorderProbe probeRecording(const QString &path, int probeX, int probeY);
// Decodes every picture of the file's video stream, as a full decode does; the presentation time of
// each in seconds, in output order. Empty when the file cannot be opened; `errors` counts decoding
// failures.
std::vector<double> decodedPictureTimes(const QString &path, int *errors = nullptr);
// The file's first video packet: whether it is marked a key frame, its presentation time in seconds,
// and whether a decoder given that packet alone gives a whole key picture from it (no reference
// missing, no concealment).
struct RecorderFirstPacket {
    bool found = false;
    bool keyFrame = false;
    double seconds = -1;
    bool decodesAlone = false;
};
RecorderFirstPacket firstPacketOf(const QString &path);
// The types of the file's top-level boxes, in order ("ftyp", "mdat", ...); empty when it cannot be read.
QStringList topLevelBoxes(const QString &path);
// Expects a High-profile H.264 stream of the given size, packet count and duration (within
// `durationTolerance` seconds), tagged BT.709 (colour space, primaries and transfer).
void expectHighProfileBt709(const RecorderProbe &probe, int width, int height, std::int64_t packets,
    double durationSeconds, double durationTolerance);

// A synthetic BGRA picture, with padding at the end of each row: the left quarter pure red, the
// rest a pattern that moves with `index`.
class SyntheticFrames {
public:
    SyntheticFrames(int width, int height, int rowPadding = 64);
    CameraRecorderFrame frame(int index, double timestampSeconds);

private:
    int m_width;
    int m_height;
    std::ptrdiff_t m_bytesPerRow;
    std::vector<std::uint8_t> m_pixels;
};

// Pictures that carry their index: the top band holds it in binary (bit i a 32 x 32 block at x = 32 i,
// white for 1), the rest grey noise that changes with each frame, so a decoded file tells which frames
// it holds and in what order.
class MarkedFrames {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    MarkedFrames();
    CameraRecorderFrame frame(int index, double timestampSeconds);

private:
    std::vector<std::uint8_t> m_pixels;
};
// The indices MarkedFrames painted into each decoded picture of the file, in output order; empty when
// the file cannot be opened.
std::vector<int> decodedFrameMarks(const QString &path);

// The room a test's file holds beyond its end (see makeHolding).
constexpr std::int64_t kHeldByTest = 1024 * 1024;

// Writes `content` to a new file at `path` and holds a megabyte beyond its end, as a killed
// recording (or another program that allocates ahead) does.
bool makeHolding(const QString &path, const QByteArray &content);

// A file that hands every call to the file it wraps: tests derive from it to fail or change the calls
// they are about.
class ForwardingRecordingFile : public CameraRecordingFile {
public:
    explicit ForwardingRecordingFile(std::unique_ptr<CameraRecordingFile> file)
        : m_file(std::move(file))
    {
    }
    int write(const std::uint8_t *data, std::size_t size, std::uint64_t offset) override
    {
        return m_file->write(data, size, offset);
    }
    int syncData() override { return m_file->syncData(); }
    void startWriteback(std::uint64_t offset, std::uint64_t size) override
    {
        m_file->startWriteback(offset, size);
    }
    int resize(std::uint64_t size) override { return m_file->resize(size); }
    int allocate(std::uint64_t offset, std::uint64_t size) override { return m_file->allocate(offset, size); }
    void releaseBeyond(std::uint64_t size) override { m_file->releaseBeyond(size); }
    int close() override { return m_file->close(); }

protected:
    CameraRecordingFile &file() { return *m_file; }

private:
    std::unique_ptr<CameraRecordingFile> m_file;
};

class ZunoAppLogger;

// A logger of its own for one test, writing below `directory`.
std::shared_ptr<ZunoAppLogger> makeTestLogger(const QString &directory);
// The logger's lines of one category, oldest first, as "level|message".
QStringList loggedLines(ZunoAppLogger &logger, const QString &category);

// A recorder test with a folder for its files and a logger of its own, whose "recorder" lines it reads.
class RecorderLoggedTest : public ::testing::Test {
protected:
    RecorderLoggedTest()
        : m_logs(makeTestLogger(m_logDir.path()))
    {
    }
    QStringList recorderLines() { return loggedLines(*m_logs, QStringLiteral("recorder")); }

    QTemporaryDir m_dir;
    QTemporaryDir m_logDir;
    std::shared_ptr<ZunoAppLogger> m_logs;
};

// A moment the test holds, as a slow disk or a preempted thread would: whoever enters waits until the
// test releases it, or at most `most` (a caller that waits for it would otherwise hang the test), and
// it tells which ended it. `once`: only the first entry after arm() waits; `always`: every entry waits.
class RecorderTestHold {
public:
    enum class Arming { once, always };
    explicit RecorderTestHold(std::chrono::milliseconds most, Arming arming = Arming::once);
    void enter();
    void arm();
    bool entered();
    void release();
    // Still held by the test: nobody ran out of time waiting for it.
    bool heldByTheTest();

private:
    const std::chrono::milliseconds m_most;
    const Arming m_arming;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_entered = false;
    bool m_released = false;
    bool m_ranOut = false;
};

// A file creation the test holds, as a slow or network disk would: it waits until released, or at
// most `most` (a recorder that waits for it under a lock would otherwise hang the test), and tells
// which ended it, and on which thread it ran. `error`, when set, fails the creation with that errno
// instead.
class HeldCreation {
public:
    explicit HeldCreation(std::chrono::milliseconds most, int error = 0);
    CameraVideoRecorder::FileCreator creator();
    bool entered() { return m_hold.entered(); }
    void release() { m_hold.release(); }
    // The creation was let go by the test, not by running out of time.
    bool releasedByTheTest() { return m_hold.heldByTheTest(); }
    // The thread the creation ran on; a default id before it ran.
    std::thread::id thread();

private:
    RecorderTestHold m_hold;
    const int m_error;
    std::mutex m_mutex;
    std::thread::id m_thread;
};
