/*
 * Reads recordings back for the recorder tests and builds their inputs. probeRecording opens a
 * file with libavformat to collect stream fields, packet totals and one pixel of the first
 * picture. decodeEveryPicture feeds every video packet through a decoder and hands each picture to
 * a callback, and decodedPictureTimes and decodedFrameMarks are built on it. firstPacketOf checks
 * whether the first video packet decodes alone, and topLevelBoxes walks the MP4 box headers
 * directly. SyntheticFrames and MarkedFrames paint BGRA pictures into one buffer that each frame()
 * call reuses, while RecorderTestHold and HeldCreation let a test stall a thread until it releases
 * it or a time limit passes.
 */
#include "RecorderTestSupport.h"

#include <QFile>

#include "ZunoAppLogger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

// Every field keeps its default when the file cannot be opened or holds anything other than
// exactly one stream; opened is set only after both checks pass.
RecorderProbe probeRecording(const QString &path, int probeX, int probeY)
{
    RecorderProbe probe;
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return probe;
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        avformat_close_input(&format);
        return probe;
    }
    probe.opened = true;
    AVStream *stream = format->streams[0];
    const AVCodecParameters *par = stream->codecpar;
    probe.codecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    probe.profile = par->profile;
    probe.width = par->width;
    probe.height = par->height;
    probe.colorSpace = QString::fromUtf8(av_color_space_name(par->color_space));
    probe.colorPrimaries = QString::fromUtf8(av_color_primaries_name(par->color_primaries));
    probe.colorTransfer = QString::fromUtf8(av_color_transfer_name(par->color_trc));
    probe.colorRange = QString::fromUtf8(av_color_range_name(par->color_range));
    probe.headerFrames = stream->nb_frames;
    // The stream's duration is in time-base units, so 90000 ticks at a time base of 1/90000 give
    // 1.0 second; with no duration recorded, durationSeconds stays 0.
    if (stream->duration != AV_NOPTS_VALUE)
        probe.durationSeconds = stream->duration * av_q2d(stream->time_base);

    // A missing or unopenable decoder leaves codec null. Packets are still counted below, and only
    // the first-picture values stay at -1.
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    AVCodecContext *codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec
        && (avcodec_parameters_to_context(codec, par) < 0 || avcodec_open2(codec, decoder, nullptr) < 0))
        avcodec_free_context(&codec);

    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Drains the pictures the decoder has ready until one sets firstY. Only a YUV 4:2:0 picture
    // that contains the probe point is sampled; any other is dropped and the next one is tried.
    auto takePicture = [&] {
        while (codec && probe.firstY < 0 && avcodec_receive_frame(codec, frame) == 0) {
            if (frame->format == AV_PIX_FMT_YUV420P && probeX < frame->width && probeY < frame->height) {
                probe.firstY = frame->data[0][probeY * frame->linesize[0] + probeX];
                // The chroma planes are half size in both directions, so a probe at (10, 7) reads
                // Cb and Cr at column 5, row 3.
                probe.firstCb = frame->data[1][(probeY / 2) * frame->linesize[1] + probeX / 2];
                probe.firstCr = frame->data[2][(probeY / 2) * frame->linesize[2] + probeX / 2];
            }
            av_frame_unref(frame);
        }
    };
    // Every packet is counted and its bytes and duration recorded, even after the picture is
    // taken; decoding stops once firstY is set.
    while (av_read_frame(format, packet) >= 0) {
        ++probe.packets;
        probe.mediaBytes += packet->size;
        probe.packetDurations.push_back(packet->duration * av_q2d(stream->time_base));
        if (codec && probe.firstY < 0 && avcodec_send_packet(codec, packet) >= 0)
            takePicture();
        av_packet_unref(packet);
    }
    // Sending null flushes the decoder so it gives out pictures it still holds back, which lets a
    // file whose pictures only come out at the end still yield a sample.
    if (codec && probe.firstY < 0 && avcodec_send_packet(codec, nullptr) >= 0)
        takePicture();

    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return probe;
}

namespace {

// Decodes every picture of the file's best video stream, handing each to `each` with the stream's time
// base; `failures` counts the packets the decoder refused. False when the file cannot be opened.
bool decodeEveryPicture(
    const QString &path, const std::function<void(const AVFrame &, double)> &each, int &failures)
{
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return false;
    const AVCodec *decoder = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) < 0
        ? -1
        : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    // The decoder chosen by av_find_best_stream is used. When no video stream or decoder is found,
    // or the decoder fails to open, true is still returned and no picture is handed on.
    AVCodecContext *codec = index >= 0 && decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec
        && (avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0
            || avcodec_open2(codec, decoder, nullptr) < 0))
        avcodec_free_context(&codec);
    if (codec) {
        const double timeBase = av_q2d(format->streams[index]->time_base);
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        const auto receive = [&] {
            while (avcodec_receive_frame(codec, frame) == 0) {
                each(*frame, timeBase);
                av_frame_unref(frame);
            }
        };
        // Packets of other streams are skipped. A refused packet only raises failures, and the
        // loop goes on draining whatever the decoder has.
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                if (avcodec_send_packet(codec, packet) < 0)
                    ++failures;
                receive();
            }
            av_packet_unref(packet);
        }
        // The null packet flushes pictures held back for reordering; its result is not counted
        // among the failures.
        avcodec_send_packet(codec, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
    avformat_close_input(&format);
    return true;
}

} // namespace

// Each time is the picture's best-effort timestamp times the time base, so 3003 at 1/30000 gives
// 0.1001 s. errors is written only when the file opened; otherwise the caller's value is left as
// it was.
std::vector<double> decodedPictureTimes(const QString &path, int *errors)
{
    std::vector<double> times;
    int failures = 0;
    const bool opened = decodeEveryPicture(
        path,
        [&times](const AVFrame &frame, double timeBase) {
            times.push_back(double(frame.best_effort_timestamp) * timeBase);
        },
        failures);
    if (opened && errors)
        *errors = failures;
    return times;
}

// Stops at the first packet of the best video stream, and found stays false when no such packet is
// read. seconds stays -1 when that packet has no pts.
RecorderFirstPacket firstPacketOf(const QString &path)
{
    RecorderFirstPacket first;
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return first;
    const AVCodec *decoder = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) < 0
        ? -1
        : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVPacket *packet = av_packet_alloc();
    while (index >= 0 && packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index != index) {
            av_packet_unref(packet);
            continue;
        }
        first.found = true;
        first.keyFrame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        first.seconds = packet->pts == AV_NOPTS_VALUE
            ? -1
            : double(packet->pts) * av_q2d(format->streams[index]->time_base);
        // A fresh decoder gets only this packet followed by the flush, so a picture that needs
        // earlier references cannot come out whole.
        AVCodecContext *codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        AVFrame *frame = av_frame_alloc();
        if (codec && frame && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0) {
            // Errors are told on the picture, not hidden by concealment.
            codec->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
            if (avcodec_open2(codec, decoder, nullptr) >= 0 && avcodec_send_packet(codec, packet) >= 0
                && avcodec_send_packet(codec, nullptr) >= 0 && avcodec_receive_frame(codec, frame) == 0)
                first.decodesAlone = frame->key_frame && frame->pict_type == AV_PICTURE_TYPE_I
                    && frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
        }
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        av_packet_unref(packet);
        break;
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return first;
}

QStringList topLevelBoxes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList types;
    const qint64 end = file.size();
    // Each box starts with a 4-byte big-endian size and a 4-byte type, and 16 bytes are read so a
    // 64-bit size fits too. The walk stops once fewer than 8 bytes remain, and a short read
    // returns an empty list.
    for (qint64 at = 0; at + 8 <= end;) {
        file.seek(at);
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return {};
        const auto byte = [&](int i) { return std::uint64_t(std::uint8_t(header[i])); };
        // Header bytes 00 00 00 18 give a 24-byte box, so the next header is read 24 bytes further
        // on.
        std::uint64_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        std::uint64_t headerBytes = 8;
        // A size of 1 means the real size is the 64-bit value in bytes 8 to 15, after a 16-byte
        // header; a size of 0 means the box runs to the end of the file.
        if (size == 1 && header.size() == 16) {
            headerBytes = 16;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        } else if (size == 0) {
            size = std::uint64_t(end - at);
        }
        types << QString::fromLatin1(header.mid(4, 4));
        // A size smaller than its own header would never advance the walk, so it ends there marked
        // "(bad size)"; a box reaching past the file's end is marked "(cut)".
        if (size < headerBytes)
            return types << QStringLiteral("(bad size)");
        at += qint64(size);
        if (at > end)
            return types << QStringLiteral("(cut)");
    }
    return types;
}

void expectHighProfileBt709(const RecorderProbe &probe, int width, int height, std::int64_t packets,
    double durationSeconds, double durationTolerance)
{
    EXPECT_EQ(probe.codecName, "h264");
    EXPECT_EQ(probe.profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(probe.width, width);
    EXPECT_EQ(probe.height, height);
    EXPECT_EQ(probe.packets, packets);
    EXPECT_NEAR(probe.durationSeconds, durationSeconds, durationTolerance);
    EXPECT_EQ(probe.colorSpace, "bt709");
    EXPECT_EQ(probe.colorPrimaries, "bt709");
    EXPECT_EQ(probe.colorTransfer, "bt709");
}

// Each row is width*4 bytes plus rowPadding, so width 100 with the default padding of 64 gives
// 464. The 0xEE fill stays in the padding, which frame() never writes.
SyntheticFrames::SyntheticFrames(int width, int height, int rowPadding)
    : m_width(width)
    , m_height(height)
    , m_bytesPerRow(std::ptrdiff_t(width) * 4 + rowPadding)
    , m_pixels(std::size_t(m_bytesPerRow) * std::size_t(height), 0xEE)
{
}

// Repaints the whole picture in place and returns a frame pointing at this object's buffer, so the
// object must outlive the frame's use and the next call overwrites it.
CameraRecorderFrame SyntheticFrames::frame(int index, double timestampSeconds)
{
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t *row = m_pixels.data() + m_bytesPerRow * y;
        for (int x = 0; x < m_width; ++x) {
            std::uint8_t *p = row + x * 4;
            // Columns below width/4 are red in BGRA byte order, so width 100 paints columns 0 to
            // 24.
            if (x < m_width / 4) {
                p[0] = 0, p[1] = 0, p[2] = 255; // B, G, R
            } else {
                // The pattern shifts with index so consecutive frames differ, and every value
                // wraps at 256.
                p[0] = std::uint8_t((x + index * 8) & 0xFF);
                p[1] = std::uint8_t((y * 2 + index * 4) & 0xFF);
                p[2] = std::uint8_t(((x ^ y) + index) & 0xFF);
            }
            p[3] = 255;
        }
    }
    return CameraRecorderFrame { m_pixels.data(), m_width, m_height, m_bytesPerRow, timestampSeconds };
}

// Starts mid-grey with alpha 255 in every fourth byte; frame() writes only colour bytes, so alpha
// stays opaque.
MarkedFrames::MarkedFrames()
    : m_pixels(std::size_t(kWidth) * kHeight * 4, 0x80)
{
    for (std::size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = 255;
}

CameraRecorderFrame MarkedFrames::frame(int index, double timestampSeconds)
{
    constexpr int kBlock = 32;
    // Below the mark, noise that changes with every frame: each costs the encoder what a camera's does.
    std::uint32_t state = 2654435761u * std::uint32_t(index + 1);
    // Noise starts at row 32, below the mark band. Each step multiplies and adds on a state seeded
    // from index, so the same index repeats its noise, and the top 7 bits give a grey of 64 to
    // 191.
    for (std::size_t at = std::size_t(kBlock) * kWidth * 4; at < m_pixels.size(); at += 4) {
        state = state * 1664525u + 1013904223u;
        m_pixels[at] = m_pixels[at + 1] = m_pixels[at + 2] = std::uint8_t(64 + (state >> 25));
    }
    // kWidth / kBlock gives 10 blocks, so indices 0 to 1023 can be told apart; index 5 paints
    // blocks 0 and 2 white and the rest black.
    for (int bit = 0; bit < kWidth / kBlock; ++bit) {
        const std::uint8_t level = (index >> bit) & 1 ? 255 : 0;
        for (int y = 0; y < kBlock; ++y) {
            std::uint8_t *p = m_pixels.data() + (std::size_t(y) * kWidth + std::size_t(bit) * kBlock) * 4;
            for (int x = 0; x < kBlock; ++x, p += 4)
                p[0] = p[1] = p[2] = level;
        }
    }
    return CameraRecorderFrame { m_pixels.data(), kWidth, kHeight, std::ptrdiff_t(kWidth) * 4,
        timestampSeconds };
}

// Samples the luma plane at row 16 in the middle column of each 32-pixel block and reads a value
// above 128 as a set bit. Blocks outside a narrower picture stay 0, and decode failures are
// ignored.
std::vector<int> decodedFrameMarks(const QString &path)
{
    std::vector<int> marks;
    int failures = 0;
    decodeEveryPicture(
        path,
        [&marks](const AVFrame &frame, double) {
            int mark = 0;
            for (int bit = 0; bit < MarkedFrames::kWidth / 32 && 32 * bit + 16 < frame.width; ++bit) {
                if (frame.data[0][16 * frame.linesize[0] + 32 * bit + 16] > 128)
                    mark |= 1 << bit;
            }
            marks.push_back(mark);
        },
        failures);
    return marks;
}

// O_EXCL makes this fail when the file already exists. FALLOC_FL_KEEP_SIZE reserves kHeldByTest
// bytes from the content's end without changing the file's reported size. The result is true only
// when one write call stored every byte and the reservation succeeded, and the descriptor is
// closed either way.
bool makeHolding(const QString &path, const QByteArray &content)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool made = ::write(fd, content.constData(), std::size_t(content.size())) == content.size()
        && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, content.size(), kHeldByTest) == 0;
    ::close(fd);
    return made;
}

std::shared_ptr<ZunoAppLogger> makeTestLogger(const QString &directory)
{
    return std::make_shared<ZunoAppLogger>(QStringLiteral("ZunoCamRecorderTests"), directory);
}

// Asks the logger for up to 1000 recent entries at debug level and walks them from last to first.
// It keeps the entries of the category, each as its raw level value, a '|' and the message.
QStringList loggedLines(ZunoAppLogger &logger, const QString &category)
{
    QStringList out;
    const QList<ZunoLogEntry> entries = logger.recentEntries(1000, ZunoLogLevel::debug);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->category == category)
            out << rawValue(it->level) + QLatin1Char('|') + it->message;
    }
    return out;
}

RecorderTestHold::RecorderTestHold(std::chrono::milliseconds most, Arming arming)
    : m_most(most)
    , m_arming(arming)
{
}

// In once mode, an entry without a pending arm() returns at once, and each arm() lets exactly one
// entry wait. Entering notifies the condition, then waits until release() or until m_most passes,
// and m_ranOut records a timeout. m_released is never reset, so every entry after release() passes
// straight through.
void RecorderTestHold::enter()
{
    std::unique_lock lock(m_mutex);
    if (m_arming == Arming::once) {
        if (!m_armed)
            return;
        m_armed = false;
    }
    m_entered = true;
    m_changed.notify_all();
    m_ranOut = !m_changed.wait_for(lock, m_most, [this] { return m_released; });
}

void RecorderTestHold::arm()
{
    std::lock_guard lock(m_mutex);
    m_armed = true;
}

bool RecorderTestHold::entered()
{
    std::lock_guard lock(m_mutex);
    return m_entered;
}

// The flag is set under the lock so a waiter cannot miss it, and notifying after unlocking lets
// woken waiters take the lock at once.
void RecorderTestHold::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

// False before any entry; m_ranOut holds the outcome of the latest entry's wait.
bool RecorderTestHold::heldByTheTest()
{
    std::lock_guard lock(m_mutex);
    return m_entered && !m_ranOut;
}

// Arming::always makes every creation wait on the hold, not only the first one after arm().
HeldCreation::HeldCreation(std::chrono::milliseconds most, int error)
    : m_hold(most, RecorderTestHold::Arming::always)
    , m_error(error)
{
}

// The returned creator keeps this pointer, so the HeldCreation must outlive every recorder that
// uses it. Each call records its thread and waits on the hold. It then either fails with m_error
// written through error and returns no file, or creates the real file.
CameraVideoRecorder::FileCreator HeldCreation::creator()
{
    return [this](const QByteArray &fileName, int *error) -> std::unique_ptr<CameraRecordingFile> {
        {
            std::lock_guard lock(m_mutex);
            m_thread = std::this_thread::get_id();
        }
        m_hold.enter();
        if (m_error) {
            *error = m_error;
            return nullptr;
        }
        return CameraRecordingFile::create(fileName, error);
    };
}

std::thread::id HeldCreation::thread()
{
    std::lock_guard lock(m_mutex);
    return m_thread;
}
