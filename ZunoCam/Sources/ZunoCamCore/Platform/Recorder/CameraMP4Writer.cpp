#include "CameraMP4Writer.h"

#include "CameraEncoderMemory.h"
#include "CameraMP4FileSink.h"
#include "CameraStorageRoom.h"
#include "CameraYUVConverter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// 90 kHz: the usual video clock; fine enough for capture timestamps, and MP4 sample durations stay small.
constexpr int kTimeScale = 90000;
// Seconds between key frames, so players can seek.
constexpr int kKeyFrameSeconds = 2;
// Pictures kept mapped for the frames that wait for the encoder (1.4 MB each at 720p): enough for the
// frames of a busy moment; more are made while it lasts and freed after.
constexpr int kSparePictures = 4;
// Real-time 720p within half a core of a two-core machine; keeps CABAC and 8x8 transforms, so the
// stream is High profile. One more frame thread gives the encoder headroom for bursts.
constexpr const char *kEncoderPreset = "superfast";
constexpr int kEncoderThreads = 2;
// errno values are small; FFmpeg's own codes are tags far beyond.
constexpr int kLargestErrno = 4096;
// Names tried for the file before set-up gives up: every numbered name and a few random ones.
constexpr int kMostNames = 1100;

// The file is written in fragments of about a second (a key frame every two seconds starts one too),
// each with its own small index, so that a recording cut short by a crash, a kill or a power cut
// still plays up to its last whole fragment. The muxer's closing index is not written: the file
// gets an ordinary one instead when it is finished (CameraMP4FileSink).
constexpr const char *kFragmentFlags = "empty_moov+default_base_moof+frag_keyframe+skip_trailer";
constexpr const char *kFragmentMicroseconds = "1000000";

// Room kept for finishing the file: the frames the muxer holds for the fragment it is building, the
// fragments' own boxes, and the index, which grows with the frame count (sizes, times, key frames
// and chunk offsets take well under 48 bytes a frame; generous on purpose), plus a fixed part for
// the index's boxes and the file system's own blocks.
constexpr std::int64_t kIndexBytesPerFrame = 48;
constexpr std::int64_t kFinishingBytes = 320 * 1024;
// The free space is read again after a second, or at every packet once it comes near the room kept.
constexpr auto kFreeSpaceMaxAge = std::chrono::seconds(1);
constexpr std::int64_t kFreeSpaceCloseBytes = 32 * 1024 * 1024;
// Room is held a megabyte (about a second) ahead of what is needed.
constexpr std::int64_t kHoldStepBytes = 1024 * 1024;
// The muxer's write buffer (its packets reach the file in pieces of this size).
constexpr std::int64_t kMuxerBufferBytes = 64 * 1024;

// The room held as the file is created, before the encoder gives its first packet: the first
// fragment (a key-frame interval at the average bit rate, generous for the first key frame), its
// index and the finishing part.
std::int64_t firstFragmentRoom(const CameraMP4Writer::Settings &settings)
{
    const std::int64_t seconds = kKeyFrameSeconds;
    return std::max<std::int64_t>(0, settings.averageBitRate) / 8 * seconds
        + kIndexBytesPerFrame * std::max(1, settings.expectedFrameRate) * seconds + kFinishingBytes
        + kMuxerBufferBytes;
}

// The errno behind one of FFmpeg's codes; 0 when it is not a system error.
int systemErrorOf(int averror)
{
    return averror < 0 && averror > -kLargestErrno ? -averror : 0;
}

QString averrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// A YUV 4:2:0 picture of the file's size, tagged as the encoder takes it (BT.709, limited range);
// null without memory for it.
AVFrame *newPicture(int width, int height)
{
    AVFrame *picture = av_frame_alloc();
    if (!picture)
        return nullptr;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    picture->color_primaries = AVCOL_PRI_BT709;
    picture->color_trc = AVCOL_TRC_BT709;
    picture->colorspace = AVCOL_SPC_BT709;
    picture->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(picture, 0) < 0)
        av_frame_free(&picture);
    return picture;
}

// The bytes a picture of newPicture holds.
std::int64_t pictureBytes(int width, int height)
{
    return std::int64_t(width) * height * 3 / 2;
}

// Converts a BGRA frame of the picture's size into it.
void convertInto(AVFrame *picture, const std::uint8_t *bgra)
{
    CameraYUVConverter::convertBGRAToI420(bgra, std::ptrdiff_t(picture->width) * 4, picture->width,
        picture->height, picture->data[0], picture->linesize[0], picture->data[1], picture->linesize[1],
        picture->data[2], picture->linesize[2]);
}

} // namespace

CameraMP4Writer::SetupError::SetupError(SetupStage stage, const QString &message, int systemError)
    : std::runtime_error(message.toStdString())
    , m_stage(stage)
    , m_systemError(systemError)
{
}

struct CameraMP4Writer::Impl {
    enum class Command { run, finish, cancel };
    // The file, as createFile or fileNotMade left it.
    enum class FileState { pending, ready, failed };

    struct Buffer {
        // BGRA, width * 4 per row; every frame overwrites all of it.
        std::unique_ptr<std::uint8_t[]> pixels;
        std::int64_t pts = 0;
        bool used = false; // its memory is mapped (under `mutex`)
    };

    // A frame handed to the encoder; its packet's duration is known once the next frame is known.
    struct Timing {
        std::int64_t pts = 0;
        bool written = false;
    };

    QString path;
    bool created = false; // the file at `path` is the one this writer created
    // That file's device and inode, taken as it was created, so that only it is ever removed.
    std::optional<std::pair<dev_t, ino_t>> identity;
    Settings settings;
    std::optional<std::uint64_t> largestFile;

    CameraMP4FileSink sink;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;
    std::int64_t nominalDuration = kTimeScale / 30;

    // Shared between the producer and the encoder thread.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Buffer> buffers;
    std::vector<int> freeBuffers;
    std::deque<int> queued;
    std::int64_t lastQueuedPts = std::numeric_limits<std::int64_t>::min();
    std::optional<double> firstFrameTime; // the first frame's capture time, once one was taken
    Command command = Command::run;
    Status status = Status::writing;
    Limit limit = Limit::none;
    QString error;
    int systemError = 0;
    std::optional<SetupError> setupError;
    FileState fileState = FileState::pending;
    QString madePath; // `path` once the file is made
    // The encoder's opening ended (failed, when `openFailed`); the file's header went to it.
    bool opened = false;
    bool openFailed = false;
    bool started = false;
    std::condition_variable settled;
    bool indexWritten = false;
    bool playable = false;
    std::int64_t framesWritten = 0;
    std::int64_t writtenEnd = 0; // end of the last written packet, in kTimeScale ticks
    // The frames of the file's whole fragments, and their end in kTimeScale ticks.
    std::int64_t framesInFile = 0;
    std::int64_t inFileEnd = 0;
    std::thread thread;

    // Encoder thread only.
    // Opens the encoder beside the encoder thread, which meanwhile converts the frames that come.
    std::thread opening;
    bool encoderReady = false; // `opening` ended and was joined
    // The frames of the file that went to the encoder: the first one taken after a warm-up is a key frame.
    std::int64_t framesSent = 0;
    // Pictures converted from the frames taken, waiting for the encoder, in order.
    std::deque<AVFrame *> waiting;
    // Pictures the encoder is done with, mapped and ready for the next frames: made beside the
    // encoder's opening (before a take's first frame, for a writer made ahead) and reused, so no frame
    // of the take maps one.
    std::vector<AVFrame *> sparePictures;
    // Those the opening thread made, until the encoder thread takes them over.
    std::vector<AVFrame *> openedPictures;
    std::int64_t waitingBytes = 0;
    std::deque<Timing> timings;
    std::deque<AVPacket *> pending;
    std::int64_t pendingBytes = 0;
    // The video held for the file reached `Settings::heldBytes`: later packets are dropped.
    bool holdingClosed = false;
    // The file's state was taken over from createFile or fileNotMade; its header went to it.
    bool fileTaken = false;
    bool headerWritten = false;
    // Bytes of the packets given to the muxer.
    std::int64_t givenBytes = 0;
    // The file's whole-fragment samples counted into framesInFile, and their durations' sum.
    std::size_t countedSamples = 0;
    std::int64_t countedDuration = 0;
    // Time of the first packet given to the muxer, in kTimeScale ticks from the start.
    std::optional<std::int64_t> firstPts;
    // The last free-space reading, with what the file held beyond its end and its size at the time.
    std::optional<std::int64_t> freeAtReading;
    std::int64_t positionAtReading = 0;
    std::chrono::steady_clock::time_point readAt;

    ~Impl()
    {
        if (opening.joinable())
            opening.join();
        release();
    }

    // What the encoder thread does next; under `mutex`.
    enum class Step {
        wait,
        joinOpening,
        takeFile,
        encodeQueued,
        convertQueued,
        dropQueued,
        encodeWaiting,
        finish,
        cancel
    };

    void openEncoder();
    void createFile();
    bool takeFile();
    void release();
    void run();
    std::size_t bufferBytes() const { return std::size_t(settings.width) * std::size_t(settings.height) * 4; }
    void mapBuffers();
    void mapPictures();
    // A picture for a frame: a spare one, else a new one; null without memory.
    AVFrame *takePicture();
    // The encoder is done with `picture`: kept for the next frames (a few), else freed.
    void recycle(AVFrame *picture);
    void openEncoderAndTell();
    void warmUpEncoder();
    // How much later than the file the encoder sees every frame's time: the warm-up's frames go first.
    std::int64_t warmUpSpan() const { return std::int64_t(settings.warmUpFrames) * nominalDuration; }
    Step nextStepLocked(bool healthy) const;
    std::int64_t held() const;
    bool encode(int buffer);
    bool holdPicture(int buffer);
    void dropWaiting();
    bool send(AVFrame *frame);
    bool drain();
    bool writeReadyPackets(bool final);
    Limit limitBefore(std::int64_t packetBytes);
    void endEarly(Limit reached);
    void fail(const QString &message, int averror = 0);
    void failSetupLocked(const SetupError &failure);
    void closeHolding();
    void publishInFile();
    void stop(Command how);
};

// A file of its own: created exclusively, under the next name offered while one is taken, so that
// another program's file (another studio's recording in a shared folder) is never opened. On the
// thread of CameraMP4Writer::createFile; the encoder thread takes the sink over once it is ready.
void CameraMP4Writer::Impl::createFile()
{
    int error = 0;
    std::unique_ptr<CameraRecordingFile> file;
    for (int tried = 1; !file; ++tried) {
        file = settings.createFile ? settings.createFile(QFile::encodeName(path), &error)
                                   : CameraRecordingFile::create(QFile::encodeName(path), &error);
        if (file || error != EEXIST || !settings.nextName || tried >= kMostNames)
            break;
        const QString next = settings.nextName(path);
        if (next.isEmpty())
            break;
        path = next;
    }
    if (!file)
        throw SetupError(SetupStage::file, averrorText(AVERROR(error)), error);
    created = true;
    struct stat made { };
    if (::lstat(QFile::encodeName(path).constData(), &made) == 0)
        identity = std::pair { made.st_dev, made.st_ino };
    // The new name is made durable before anything is written or counted, as journalled databases
    // do: without it a power cut can lose the whole file, its synced fragments included.
    if (const int synced = file->syncName())
        throw SetupError(SetupStage::file, averrorText(AVERROR(synced)), synced);
    if (const int opened = sink.open(std::move(file)))
        throw SetupError(SetupStage::file, averrorText(AVERROR(opened)), opened);
}

// On the writer's opening thread, as the writer starts: no disk work, and the frames that come
// meanwhile wait in the encoder thread's pictures.
void CameraMP4Writer::Impl::openEncoder()
{
    if (settings.openingEncoder)
        settings.openingEncoder();
    CameraEncoderMemory::keepLargeBuffersApart();
    int ret = avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr);
    if (ret < 0 || !format)
        throw SetupError(SetupStage::input, averrorText(ret < 0 ? ret : AVERROR(ENOMEM)));

    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        throw SetupError(SetupStage::input, QStringLiteral("no H.264 encoder (libx264) is available"));
    codec = avcodec_alloc_context3(encoder);
    stream = avformat_new_stream(format, nullptr);
    picture = newPicture(settings.width, settings.height);
    packet = av_packet_alloc();
    if (!codec || !stream || !picture || !packet)
        throw SetupError(SetupStage::input, averrorText(AVERROR(ENOMEM)));

    const int fps = std::max(1, settings.expectedFrameRate);
    nominalDuration = std::max<std::int64_t>(1, kTimeScale / fps);
    codec->width = settings.width;
    codec->height = settings.height;
    codec->pix_fmt = AVPixelFormat(picture->format);
    codec->time_base = AVRational { 1, kTimeScale };
    codec->framerate = AVRational { fps, 1 };
    codec->bit_rate = settings.averageBitRate;
    codec->gop_size = fps * kKeyFrameSeconds;
    // No B-frames: decoding order is presentation order, so every sample's duration in the file is
    // exactly its frame's time on screen, and no edit list is needed to start at zero.
    codec->max_b_frames = 0;
    codec->profile = FF_PROFILE_H264_HIGH;
    codec->color_primaries = picture->color_primaries;
    codec->color_trc = picture->color_trc;
    codec->colorspace = picture->colorspace;
    codec->color_range = picture->color_range;
    // The converter averages each 2x2 block, so chroma sits at the block centre.
    codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
    codec->thread_count = kEncoderThreads;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(codec->priv_data, "preset", kEncoderPreset, 0);
    // 4x4 intra blocks in P frames cost about a quarter of the encoding time for little at this rate.
    av_opt_set(codec->priv_data, "partitions", "i8x8", 0);
    av_opt_set(codec->priv_data, "profile", "high", 0);
    // The first frame taken after a warm-up starts the stream afresh: an IDR frame, not just an I frame.
    if (settings.warmUpFrames > 0)
        av_opt_set(codec->priv_data, "forced-idr", "1", 0);
    // Only warnings and errors from x264 (its statistics would go to standard error at every close).
    av_opt_set(codec->priv_data, "x264-params", "log=1", 0);

    ret = avcodec_open2(codec, encoder, nullptr);
    if (ret < 0)
        throw SetupError(SetupStage::input, averrorText(ret));

    stream->time_base = codec->time_base;
    ret = avcodec_parameters_from_context(stream->codecpar, codec);
    if (ret < 0)
        throw SetupError(SetupStage::input, averrorText(ret));
}

// On the encoder thread, once createFile made the file: the muxer's header goes to it, then the video
// held meanwhile. False when the file is not there or its header could not be written (the writer
// has failed).
bool CameraMP4Writer::Impl::takeFile()
{
    {
        std::lock_guard lock(mutex);
        if (fileState != FileState::ready)
            return false;
    }
    format->pb = sink.io();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movflags", kFragmentFlags, 0);
    av_dict_set(&options, "frag_duration", kFragmentMicroseconds, 0);
    int ret = avformat_write_header(format, &options);
    const bool optionsTaken = av_dict_count(options) == 0;
    av_dict_free(&options);
    // The header is on disk before the first frame: a file cut at any moment starts right.
    if (ret >= 0 && optionsTaken) {
        avio_flush(format->pb);
        if (sink.error())
            ret = AVERROR(sink.error());
    }
    if (ret < 0 || !optionsTaken) {
        const SetupError failure = ret < 0
            ? SetupError(SetupStage::start, averrorText(ret), systemErrorOf(ret))
            : SetupError(SetupStage::start, QStringLiteral("the MP4 muxer does not write fragments"));
        {
            std::lock_guard lock(mutex);
            failSetupLocked(failure);
        }
        settled.notify_all();
        return false;
    }
    headerWritten = true;
    {
        std::lock_guard lock(mutex);
        started = true;
    }
    settled.notify_all();
    return writeReadyPackets(false);
}

void CameraMP4Writer::Impl::release()
{
    dropWaiting();
    for (AVFrame *spare : sparePictures)
        av_frame_free(&spare);
    sparePictures.clear();
    for (AVFrame *opened : openedPictures)
        av_frame_free(&opened);
    openedPictures.clear();
    for (AVPacket *p : pending)
        av_packet_free(&p);
    pending.clear();
    pendingBytes = 0;
    // The sink owns the muxer's output stream and closes the file.
    if (format)
        format->pb = nullptr;
    avformat_free_context(format);
    sink.close();
    format = nullptr;
    avcodec_free_context(&codec);
    av_frame_free(&picture);
    av_packet_free(&packet);
}

void CameraMP4Writer::Impl::fail(const QString &message, int averror)
{
    std::lock_guard lock(mutex);
    if (status == Status::writing) {
        status = Status::failed;
        error = message;
        // FFmpeg's codes for system errors are the negated errno values.
        systemError = systemErrorOf(averror);
    }
    // Nothing more is encoded: hand every queued buffer back.
    for (int buffer : queued)
        freeBuffers.push_back(buffer);
    queued.clear();
}

void CameraMP4Writer::Impl::failSetupLocked(const SetupError &failure)
{
    if (status == Status::writing) {
        status = Status::failed;
        error = failure.message();
        systemError = failure.systemError();
        setupError = failure;
    }
    for (int buffer : queued)
        freeBuffers.push_back(buffer);
    queued.clear();
}

// The video held in memory: the pictures waiting for the encoder, and the packets waiting for the
// file while it is not made.
std::int64_t CameraMP4Writer::Impl::held() const
{
    return waitingBytes + (headerWritten ? 0 : pendingBytes);
}

// The held video is at its bound and the file is still not made: no frame more is taken, what the
// encoder still makes is dropped, and what is held stays for the file.
void CameraMP4Writer::Impl::closeHolding()
{
    holdingClosed = true;
    dropWaiting();
    std::lock_guard lock(mutex);
    if (status == Status::writing && limit == Limit::none)
        limit = Limit::fileNotReady;
    for (int buffer : queued)
        freeBuffers.push_back(buffer);
    queued.clear();
}

// The file is ended here, while its index still fits: nothing more is taken, and the frames not yet
// written (queued, inside the encoder, waiting for their duration) are dropped.
void CameraMP4Writer::Impl::endEarly(Limit reached)
{
    for (AVPacket *p : pending)
        av_packet_free(&p);
    pending.clear();
    pendingBytes = 0;
    dropWaiting();
    std::lock_guard lock(mutex);
    if (status == Status::writing && limit == Limit::none)
        limit = reached;
    for (int buffer : queued)
        freeBuffers.push_back(buffer);
    queued.clear();
}

// Whether a packet of `packetBytes` may still go to the file, with room left after it to finish it.
CameraMP4Writer::Limit CameraMP4Writer::Impl::limitBefore(std::int64_t packetBytes)
{
    const auto position = std::int64_t(sink.size());
    // Still to come: the frames of the fragment the muxer is building (and that fragment's boxes), and
    // the write buffer.
    const std::int64_t unwritten = givenBytes - std::int64_t(sink.fragments().mediaBytes());
    const std::int64_t needed = packetBytes + unwritten + kIndexBytesPerFrame * (framesWritten + 1)
        + kFinishingBytes + format->pb->buffer_size;
    if (largestFile && std::uint64_t(position + needed) > *largestFile)
        return Limit::fileSize;

    // What the file holds beyond its end is counted as used by the file system, but is ours.
    const auto now = std::chrono::steady_clock::now();
    const auto estimate = [&] { return *freeAtReading - (position - positionAtReading); };
    if (!freeAtReading || now - readAt >= kFreeSpaceMaxAge || estimate() - needed < kFreeSpaceCloseBytes) {
        const std::optional<std::uint64_t> free = settings.freeSpace(path);
        freeAtReading = free
            ? std::optional(
                std::int64_t(std::min<std::uint64_t>(*free, std::numeric_limits<std::int64_t>::max() / 2))
                + std::int64_t(sink.heldAhead()))
            : std::nullopt;
        positionAtReading = position;
        readAt = now;
    }
    const std::optional<std::int64_t> room = freeAtReading ? std::optional(estimate()) : std::nullopt;
    if (room && *room < needed)
        return Limit::diskSpace;

    // The room is taken now, so that another program filling the disk cannot take it; a little more
    // than needed, where there is more, so that the file system is asked about once a second.
    const std::int64_t ahead = std::min(room.value_or(needed + kHoldStepBytes), needed + kHoldStepBytes);
    if (sink.hold(std::uint64_t(needed), std::uint64_t(ahead)) == CameraMP4FileSink::Room::full)
        return Limit::diskSpace;
    return Limit::none;
}

// The pool's memory is mapped by its first use: a frame's copy into a buffer never used would wait on
// the video queue for its 3.7 MB (720p) to be mapped, a tenth of a second on a loaded machine. So each
// buffer not used yet is replaced here by one already mapped, beside the encoder's opening, and the
// mapped ones are handed out first.
void CameraMP4Writer::Impl::mapBuffers()
{
    // From the back of the free list, where the next frames take theirs.
    for (std::size_t i = buffers.size(); i-- > 0;) {
        {
            std::lock_guard lock(mutex);
            if (buffers[i].used)
                continue;
        }
        std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bufferBytes()]);
        if (!pixels)
            return;
        std::memset(pixels.get(), 0, bufferBytes());
        std::lock_guard lock(mutex);
        const auto it = std::find(freeBuffers.begin(), freeBuffers.end(), int(i));
        if (buffers[i].used || it == freeBuffers.end())
            continue; // mapped by a frame meanwhile; `pixels` goes
        std::swap(buffers[i].pixels, pixels);
        buffers[i].used = true;
        freeBuffers.erase(it);
        freeBuffers.push_back(int(i)); // append takes from the back
    }
}

// The pictures the first frames are converted into, mapped and touched beside the encoder's opening;
// the encoder thread takes them once the opening has ended (joinOpening).
void CameraMP4Writer::Impl::mapPictures()
{
    for (int i = 0; i < kSparePictures; ++i) {
        AVFrame *picture = newPicture(settings.width, settings.height);
        if (!picture)
            return;
        for (int plane = 0; plane < 3; ++plane)
            std::memset(picture->data[plane], 0,
                std::size_t(picture->linesize[plane])
                    * std::size_t(plane ? (picture->height + 1) / 2 : picture->height));
        openedPictures.push_back(picture);
    }
}

// On the opening thread, after the encoder opened: black frames so that x264 maps the pictures of its
// pipeline now. The encoder sees them at the times before the take's (which it sees warmUpSpan later,
// since x264 takes a time below zero for one out of order); their packets are dropped (drain), also
// those that leave the encoder after the take's first frames.
void CameraMP4Writer::Impl::warmUpEncoder()
{
    for (int i = 0; i < settings.warmUpFrames; ++i) {
        {
            // A take that came meanwhile (it found this writer still opening) goes first: its frames
            // wait for the encoder, and a cancel waits for no more of these.
            std::lock_guard lock(mutex);
            if (firstFrameTime || command != Command::run)
                break;
        }
        int ret = av_frame_make_writable(picture);
        if (ret >= 0) {
            std::memset(
                picture->data[0], 16, std::size_t(picture->linesize[0]) * std::size_t(picture->height));
            for (int plane = 1; plane < 3; ++plane)
                std::memset(picture->data[plane], 128,
                    std::size_t(picture->linesize[plane]) * std::size_t((picture->height + 1) / 2));
            picture->pts = std::int64_t(i) * nominalDuration;
            picture->pict_type = AV_PICTURE_TYPE_NONE;
            ret = avcodec_send_frame(codec, picture);
        }
        while (ret >= 0) {
            ret = avcodec_receive_packet(codec, packet);
            if (ret >= 0)
                av_packet_unref(packet);
        }
        if (ret != AVERROR(EAGAIN))
            throw SetupError(SetupStage::input, averrorText(ret));
    }
}

// On the opening thread (or the encoder thread when no thread could be made for it).
void CameraMP4Writer::Impl::openEncoderAndTell()
{
    mapBuffers();
    mapPictures();
    std::optional<SetupError> openFailure;
    try {
        openEncoder();
        warmUpEncoder();
    } catch (const SetupError &failure) {
        openFailure = failure;
    }
    {
        std::lock_guard lock(mutex);
        if (openFailure)
            failSetupLocked(*openFailure);
        openFailed = openFailure.has_value();
        opened = true;
    }
    wake.notify_all();
    settled.notify_all();
}

CameraMP4Writer::Impl::Step CameraMP4Writer::Impl::nextStepLocked(bool healthy) const
{
    if (command == Command::cancel)
        return Step::cancel;
    // Frames are converted as they come and wait for the encoder as pictures, so neither its opening
    // nor a slow encode or write fills the hand-off's buffers; without a bound, only while it opens.
    const bool roomForPicture = !holdingClosed
        && (settings.heldBytes > 0
                ? held() + pictureBytes(settings.width, settings.height) <= settings.heldBytes
                : !encoderReady);
    if (!encoderReady) {
        if (opened)
            return Step::joinOpening;
        return !queued.empty() && healthy && roomForPicture ? Step::convertQueued : Step::wait;
    }
    if (!fileTaken && fileState != FileState::pending)
        return Step::takeFile;
    if (!queued.empty()) {
        if (!healthy)
            return Step::dropQueued;
        if (roomForPicture)
            return Step::convertQueued;
        // In order: the frame goes straight to the encoder only when no picture waits before it.
        if (waiting.empty())
            return Step::encodeQueued;
    }
    if (!waiting.empty() && healthy)
        return Step::encodeWaiting;
    if (command == Command::finish && queued.empty())
        return Step::finish; // everything taken is encoded
    return Step::wait;
}

void CameraMP4Writer::Impl::run()
{
    // The encoder opens beside this thread: on a loaded machine that takes a few frames' time, and
    // the frames that come meanwhile are converted and wait for it (within the held bound), so the
    // hand-off's few buffers do not fill and no frame is refused for it.
    try {
        opening = std::thread([this] { openEncoderAndTell(); });
    } catch (const std::system_error &) {
        openEncoderAndTell();
    }
    bool healthy = true;
    for (;;) {
        Step step = Step::wait;
        int buffer = -1;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return (step = nextStepLocked(healthy)) != Step::wait; });
            if (step == Step::encodeQueued || step == Step::convertQueued || step == Step::dropQueued) {
                buffer = queued.front();
                queued.pop_front();
            }
            if (step == Step::takeFile)
                fileTaken = true;
        }
        if (step == Step::cancel) {
            if (opening.joinable())
                opening.join();
            return;
        }
        if (step == Step::finish)
            break;
        switch (step) {
        case Step::joinOpening: {
            if (opening.joinable())
                opening.join();
            encoderReady = true;
            sparePictures.insert(sparePictures.end(), openedPictures.begin(), openedPictures.end());
            openedPictures.clear();
            std::lock_guard lock(mutex);
            healthy = healthy && !openFailed;
            break;
        }
        case Step::takeFile:
            healthy = healthy && takeFile();
            break;
        case Step::encodeQueued:
            healthy = encode(buffer);
            break;
        case Step::convertQueued:
            healthy = holdPicture(buffer);
            break;
        case Step::dropQueued: {
            std::lock_guard lock(mutex);
            freeBuffers.push_back(buffer);
            break;
        }
        case Step::encodeWaiting: {
            AVFrame *next = waiting.front();
            waiting.pop_front();
            waitingBytes -= pictureBytes(settings.width, settings.height);
            healthy = send(next);
            recycle(next);
            break;
        }
        default:
            break;
        }
        if (!healthy)
            dropWaiting();
    }

    // Finish: drain the encoder, wait for the file, write what is left, then the index.
    if (healthy) {
        const int ret = avcodec_send_frame(codec, nullptr);
        if (ret < 0 && ret != AVERROR_EOF) {
            fail(QStringLiteral("H.264 encoder flush failed: ") + averrorText(ret), ret);
            healthy = false;
        }
    }
    if (healthy)
        healthy = drain();
    bool fileReady = false;
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return fileState != FileState::pending || command == Command::cancel; });
        if (command == Command::cancel)
            return;
        fileReady = fileState == FileState::ready;
    }
    if (!fileTaken) {
        fileTaken = true;
        if (healthy)
            healthy = takeFile();
    }
    if (healthy)
        healthy = writeReadyPackets(true);
    // The last fragment goes to the file; the muxer writes nothing else at the end.
    if (healthy) {
        const int trailer = av_write_trailer(format);
        avio_flush(format->pb);
        if (trailer < 0 || sink.error())
            fail(QStringLiteral("Could not write to the MP4 file: ")
                    + averrorText(sink.error() ? AVERROR(sink.error()) : trailer),
                sink.error() ? AVERROR(sink.error()) : trailer);
    }
    int closed = 0;
    if (fileReady) {
        // The muxer's fragments start at time zero; the index puts the first frame at its own time.
        const int indexError = sink.finish(std::uint64_t(firstPts.value_or(0)));
        if (indexError)
            fail(QStringLiteral("Could not write the MP4 index: ") + averrorText(AVERROR(indexError)),
                AVERROR(indexError));
        format->pb = nullptr;
        closed = sink.close();
        if (closed)
            fail(QStringLiteral("Could not close the MP4 file: ") + averrorText(AVERROR(closed)),
                AVERROR(closed));
    }

    // What the file holds: every frame of its whole fragments.
    std::int64_t end = firstPts.value_or(0);
    for (const CameraMP4Sample &sample : sink.fragments().samples())
        end += sample.duration;
    std::lock_guard lock(mutex);
    indexWritten = fileReady && sink.indexed() && closed == 0;
    playable = fileReady && !sink.fragments().samples().empty() && closed == 0;
    framesWritten = std::int64_t(sink.fragments().samples().size());
    writtenEnd = framesWritten > 0 ? end : 0;
    framesInFile = framesWritten;
    inFileEnd = writtenEnd;
    if (status == Status::writing)
        status = Status::completed;
}

bool CameraMP4Writer::Impl::encode(int buffer)
{
    const int ret = av_frame_make_writable(picture);
    if (ret >= 0) {
        convertInto(picture, buffers[buffer].pixels.get());
        picture->pts = buffers[buffer].pts;
    }
    {
        std::lock_guard lock(mutex);
        freeBuffers.push_back(buffer);
    }
    if (ret < 0) {
        fail(QStringLiteral("No memory for a video frame: ") + averrorText(ret), ret);
        return false;
    }
    return send(picture);
}

// Converts the frame into a picture of its own, which waits for the encoder; its buffer is free again.
AVFrame *CameraMP4Writer::Impl::takePicture()
{
    while (!sparePictures.empty()) {
        AVFrame *picture = sparePictures.back();
        sparePictures.pop_back();
        // Writable again once the encoder let go of it (it does as it takes a frame).
        if (av_frame_make_writable(picture) >= 0)
            return picture;
        av_frame_free(&picture);
    }
    return newPicture(settings.width, settings.height);
}

void CameraMP4Writer::Impl::recycle(AVFrame *picture)
{
    if (int(sparePictures.size()) < kSparePictures)
        sparePictures.push_back(picture);
    else
        av_frame_free(&picture);
}

bool CameraMP4Writer::Impl::holdPicture(int buffer)
{
    AVFrame *held = takePicture();
    if (held) {
        convertInto(held, buffers[buffer].pixels.get());
        held->pts = buffers[buffer].pts;
        waiting.push_back(held);
        waitingBytes += pictureBytes(settings.width, settings.height);
    }
    {
        std::lock_guard lock(mutex);
        freeBuffers.push_back(buffer);
    }
    if (!held)
        fail(QStringLiteral("No memory for a video frame."));
    return held != nullptr;
}

void CameraMP4Writer::Impl::dropWaiting()
{
    for (AVFrame *frame : waiting)
        recycle(frame);
    waiting.clear();
    waitingBytes = 0;
}

bool CameraMP4Writer::Impl::send(AVFrame *frame)
{
    frame->pict_type
        = settings.warmUpFrames > 0 && framesSent == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    ++framesSent;
    const std::int64_t pts = frame->pts;
    timings.push_back(Timing { pts, false });
    frame->pts = pts + warmUpSpan();
    const int ret = avcodec_send_frame(codec, frame);
    frame->pts = pts;
    if (ret < 0) {
        fail(QStringLiteral("H.264 encoding failed: ") + averrorText(ret), ret);
        return false;
    }
    return drain() && writeReadyPackets(false);
}

bool CameraMP4Writer::Impl::drain()
{
    for (;;) {
        const int ret = avcodec_receive_packet(codec, packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            fail(QStringLiteral("H.264 encoding failed: ") + averrorText(ret), ret);
            return false;
        }
        // Back to the file's times; a warm-up frame's is before the start.
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= warmUpSpan();
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= warmUpSpan();
        if (packet->pts < 0) {
            av_packet_unref(packet);
            continue;
        }
        // Without its file the video is held within its bound; past it, nothing more is.
        if (!headerWritten && !holdingClosed && settings.heldBytes > 0
            && held() + packet->size > settings.heldBytes)
            closeHolding();
        if (holdingClosed) {
            av_packet_unref(packet);
            continue;
        }
        AVPacket *held = av_packet_alloc();
        if (!held) {
            av_packet_unref(packet);
            fail(QStringLiteral("No memory for a video packet."));
            return false;
        }
        av_packet_move_ref(held, packet);
        pendingBytes += held->size;
        pending.push_back(held);
    }
}

// Packets leave the encoder in decoding order; each lasts until the next frame in presentation order,
// so a packet waits until that frame has been handed to the encoder (or, at the end, gets one frame).
bool CameraMP4Writer::Impl::writeReadyPackets(bool final)
{
    if (!headerWritten)
        return true;
    while (!pending.empty()) {
        AVPacket *p = pending.front();
        std::int64_t duration = nominalDuration;
        const auto it = std::lower_bound(timings.begin(), timings.end(), p->pts,
            [](const Timing &t, std::int64_t pts) { return t.pts < pts; });
        if (it != timings.end() && it->pts == p->pts) {
            const auto next = std::next(it);
            if (next != timings.end())
                duration = next->pts - it->pts;
            else if (!final)
                return true;
            it->written = true;
        }
        if (const Limit reached = limitBefore(p->size); reached != Limit::none) {
            endEarly(reached);
            return false;
        }
        pending.pop_front();
        pendingBytes -= p->size;
        p->duration = duration;
        p->stream_index = stream->index;
        const std::int64_t end = p->pts + duration;
        const std::int64_t start = p->pts;
        av_packet_rescale_ts(p, codec->time_base, stream->time_base);
        const int size = p->size;
        int ret = av_interleaved_write_frame(format, p);
        av_packet_free(&p);
        // A fragment the muxer completed goes to the file now, not once its write buffer fills, so
        // the progress shown follows the file closely.
        if (ret >= 0) {
            avio_flush(format->pb);
            if (sink.error())
                ret = AVERROR(sink.error());
        }
        if (ret < 0) {
            fail(QStringLiteral("Could not write to the MP4 file: ") + averrorText(ret), ret);
            return false;
        }
        publishInFile();
        givenBytes += size;
        if (!firstPts)
            firstPts = start;
        {
            std::lock_guard lock(mutex);
            ++framesWritten;
            writtenEnd = std::max(writtenEnd, end);
        }
        // The oldest frames are needed no more once written: every later packet has a later time.
        while (!timings.empty() && timings.front().written)
            timings.pop_front();
    }
    return true;
}

void CameraMP4Writer::Impl::publishInFile()
{
    const std::vector<CameraMP4Sample> &samples = sink.fragments().samples();
    if (countedSamples == samples.size())
        return;
    for (; countedSamples < samples.size(); ++countedSamples)
        countedDuration += samples[countedSamples].duration;
    std::lock_guard lock(mutex);
    framesInFile = std::int64_t(countedSamples);
    inFileEnd = firstPts.value_or(0) + countedDuration;
}

void CameraMP4Writer::Impl::stop(Command how)
{
    {
        std::lock_guard lock(mutex);
        if (command == Command::run)
            command = how;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

CameraMP4Writer::CameraMP4Writer(const Settings &settings)
    : d(std::make_unique<Impl>())
{
    d->settings = settings;
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2)
        throw SetupError(SetupStage::input, QStringLiteral("the frame size must be even and at least 2 x 2"));
    if (!d->settings.freeSpace)
        d->settings.freeSpace = CameraStorageRoom::freeBytes;
    d->buffers.resize(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        Impl::Buffer &buffer = d->buffers[i];
        if (d->settings.buffers)
            buffer.pixels = d->settings.buffers->take(d->bufferBytes());
        buffer.used = buffer.pixels != nullptr;
        if (!buffer.pixels)
            buffer.pixels.reset(new std::uint8_t[d->bufferBytes()]);
    }
    // Mapped ones last: append takes from the back.
    for (int i = 0; i < kPoolSize; ++i) {
        if (!d->buffers[i].used)
            d->freeBuffers.push_back(i);
    }
    for (int i = 0; i < kPoolSize; ++i) {
        if (d->buffers[i].used)
            d->freeBuffers.push_back(i);
    }
    // Without buffers mapped before, the first frame's is mapped here, before the encoder's threads
    // start mapping their own memory, which would hold its copy (mapBuffers).
    if (Impl::Buffer &first = d->buffers[d->freeBuffers.back()]; !first.used) {
        std::memset(first.pixels.get(), 0, d->bufferBytes());
        first.used = true;
    }
    Impl *impl = d.get();
    d->thread = std::thread([impl] { impl->run(); });
}

CameraMP4Writer::CameraMP4Writer(const QString &path, const Settings &settings)
    : CameraMP4Writer(settings)
{
    createFile(path);
    std::optional<SetupError> failure;
    {
        // Set up as a whole: the encoder open, the file's header in it.
        std::unique_lock lock(d->mutex);
        d->settled.wait(lock, [this] { return d->started || d->status != Status::writing; });
        failure = d->setupError;
    }
    if (failure) {
        // Nothing was recorded into it: the file goes with the writer that made it (and only that one).
        cancel();
        if (removeFile())
            failure->m_removedFile = d->path;
        throw *failure;
    }
}

void CameraMP4Writer::createFile(const QString &path)
{
    std::optional<SetupError> failedBefore;
    {
        std::lock_guard lock(d->mutex);
        if (d->command == Impl::Command::cancel || d->fileState != Impl::FileState::pending)
            return;
        // The encoder could not be set up: no file is made for it, and a finish waits for none.
        if (d->setupError) {
            d->fileState = Impl::FileState::failed;
            failedBefore = d->setupError;
        }
    }
    if (failedBefore) {
        d->wake.notify_all();
        throw *failedBefore;
    }
    d->path = path;
    std::optional<SetupError> failure;
    try {
        d->createFile();
        // Held before the first packet is written, so that another program filling the disk from then
        // on still leaves room for a first fragment that plays. Without that room the first packet
        // ends the recording (limitBefore).
        const auto firstRoom = std::uint64_t(firstFragmentRoom(d->settings));
        if (const std::optional<std::uint64_t> free = d->settings.freeSpace(d->path);
            !free || *free >= firstRoom)
            d->sink.hold(firstRoom, firstRoom);
        d->largestFile = CameraStorageRoom::largestFileSize(d->path);
    } catch (SetupError &error) {
        // Nothing was recorded into it: the file goes with the writer that made it (and only that one).
        d->sink.close();
        if (removeFile())
            error.m_removedFile = d->path;
        failure = error;
    }
    {
        std::lock_guard lock(d->mutex);
        if (failure)
            d->failSetupLocked(*failure);
        else
            d->madePath = d->path;
        d->fileState = failure ? Impl::FileState::failed : Impl::FileState::ready;
    }
    d->wake.notify_all();
    if (failure)
        throw *failure;
}

void CameraMP4Writer::fileNotMade(const QString &message, int systemError)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->fileState != Impl::FileState::pending)
            return;
        d->failSetupLocked(SetupError(SetupStage::file, message, systemError));
        d->fileState = Impl::FileState::failed;
    }
    d->wake.notify_all();
}

CameraMP4Writer::~CameraMP4Writer()
{
    cancel();
    // Its mapped buffers serve the next take.
    if (d->opening.joinable())
        d->opening.join();
    if (d->settings.buffers) {
        for (Impl::Buffer &buffer : d->buffers) {
            if (buffer.used)
                d->settings.buffers->giveBack(std::move(buffer.pixels), d->bufferBytes());
        }
    }
}

bool CameraMP4Writer::removeFile()
{
    if (!d->created)
        return false;
    const QByteArray native = QFile::encodeName(d->path);
    struct stat now { };
    if (d->identity
        && (::lstat(native.constData(), &now) != 0 || now.st_dev != d->identity->first
            || now.st_ino != d->identity->second))
        return false;
    if (::unlink(native.constData()) != 0)
        return false;
    d->created = false;
    return true;
}

QString CameraMP4Writer::path() const
{
    std::lock_guard lock(d->mutex);
    return d->madePath;
}

CameraMP4Writer::Settings CameraMP4Writer::settings() const
{
    return d->settings;
}

CameraMP4Writer::Status CameraMP4Writer::status() const
{
    std::lock_guard lock(d->mutex);
    return d->status;
}

QString CameraMP4Writer::errorMessage() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

std::optional<CameraMP4Writer::SetupError> CameraMP4Writer::setupError() const
{
    std::lock_guard lock(d->mutex);
    return d->setupError;
}

int CameraMP4Writer::systemError() const
{
    std::lock_guard lock(d->mutex);
    return d->systemError;
}

bool CameraMP4Writer::indexWritten() const
{
    std::lock_guard lock(d->mutex);
    return d->indexWritten;
}

bool CameraMP4Writer::playable() const
{
    std::lock_guard lock(d->mutex);
    return d->playable;
}

std::int64_t CameraMP4Writer::framesWritten() const
{
    std::lock_guard lock(d->mutex);
    return d->framesWritten;
}

double CameraMP4Writer::writtenSeconds() const
{
    std::lock_guard lock(d->mutex);
    return double(d->writtenEnd) / kTimeScale;
}

CameraMP4Writer::InFile CameraMP4Writer::inFile() const
{
    std::lock_guard lock(d->mutex);
    return InFile { d->framesInFile, double(d->inFileEnd) / kTimeScale };
}

CameraMP4Writer::Limit CameraMP4Writer::limitReached() const
{
    std::lock_guard lock(d->mutex);
    return d->limit;
}

bool CameraMP4Writer::isReadyForMoreMediaData() const
{
    std::lock_guard lock(d->mutex);
    return d->status == Status::writing && d->limit == Limit::none && d->command == Impl::Command::run
        && !d->freeBuffers.empty();
}

bool CameraMP4Writer::append(const CameraRecorderFrame &frame)
{
    if (!frame.data || frame.width <= 0 || frame.height <= 0
        || frame.bytesPerRow < std::ptrdiff_t(frame.width) * 4)
        return false;
    if (!std::isfinite(frame.timestampSeconds))
        return false;
    int buffer = -1;
    std::int64_t pts = 0;
    {
        std::lock_guard lock(d->mutex);
        if (d->status != Status::writing || d->limit != Limit::none || d->command != Impl::Command::run
            || d->freeBuffers.empty())
            return false;
        // Without a start time the file's timeline starts at the first frame it takes.
        const double start = std::isfinite(d->settings.startTimeSeconds)
            ? d->settings.startTimeSeconds
            : d->firstFrameTime.value_or(frame.timestampSeconds);
        const double ticks = std::round((frame.timestampSeconds - start) * kTimeScale);
        if (!(ticks >= 0) || ticks > double(std::numeric_limits<std::int64_t>::max() / 2))
            return false;
        pts = std::int64_t(ticks);
        if (pts <= d->lastQueuedPts)
            return false;
        buffer = d->freeBuffers.back();
        d->freeBuffers.pop_back();
        d->buffers[buffer].used = true;
        d->lastQueuedPts = pts;
        if (!d->firstFrameTime)
            d->firstFrameTime = frame.timestampSeconds;
    }

    // The copy runs outside the lock: the buffer is ours until it is queued.
    Impl::Buffer &target = d->buffers[buffer];
    const int width = d->settings.width;
    const int height = d->settings.height;
    const int copyWidth = std::min(width, frame.width);
    const int copyHeight = std::min(height, frame.height);
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int y = 0; y < copyHeight; ++y) {
        std::uint8_t *row = target.pixels.get() + rowBytes * y;
        std::memcpy(row, frame.data + frame.bytesPerRow * y, std::size_t(copyWidth) * 4);
        if (copyWidth < width)
            std::memset(row + std::size_t(copyWidth) * 4, 0, rowBytes - std::size_t(copyWidth) * 4);
    }
    for (int y = copyHeight; y < height; ++y)
        std::memset(target.pixels.get() + rowBytes * y, 0, rowBytes);
    target.pts = pts;

    {
        std::lock_guard lock(d->mutex);
        // Finished or cancelled during the copy: the encoder thread takes nothing more.
        if (d->command != Impl::Command::run || d->status != Status::writing) {
            d->freeBuffers.push_back(buffer);
            return false;
        }
        d->queued.push_back(buffer);
    }
    d->wake.notify_one();
    return true;
}

CameraMP4Writer::Status CameraMP4Writer::finish()
{
    d->stop(Impl::Command::finish);
    std::lock_guard lock(d->mutex);
    return d->status;
}

bool CameraMP4Writer::encoderOpened() const
{
    std::lock_guard lock(d->mutex);
    return d->opened;
}

bool CameraMP4Writer::waitForEncoder() const
{
    std::unique_lock lock(d->mutex);
    d->settled.wait(lock, [this] { return d->opened; });
    return !d->openFailed;
}

void CameraMP4Writer::cancel()
{
    bool cancelled = false;
    {
        std::lock_guard lock(d->mutex);
        cancelled = d->command == Impl::Command::run;
    }
    d->stop(Impl::Command::cancel);
    std::lock_guard lock(d->mutex);
    if (cancelled && d->status == Status::writing)
        d->status = Status::cancelled;
}
