#pragma once

#include "CameraRecorderBuffers.h"
#include "CameraRecorderFrame.h"
#include "CameraRecordingFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Writes H.264 (High profile) video without audio into an MP4 file. Frames arrive in real time from
// the video queue: `append` copies a frame into one of a few pool buffers and returns at once; the
// writer's own thread converts it to YUV 4:2:0 (BT.709, limited range), encodes and muxes it. When
// every buffer is taken the frame is refused (dropped), so the caller is never blocked by the encoder.
//
// Neither the encoder nor the disk holds the first frames: a writer takes frames from its
// construction on. Its encoder opens beside the writer's thread (a few frames' time on a loaded
// machine); the frames that come meanwhile, or while it is busy with the ones before (a slow encode
// or write), are converted and wait for it, so their buffers are free for the next (without a bound,
// only while it opens). What the encoder makes is held in memory until `createFile` has made the file
// (a slow or network disk may take seconds), then written to it in order, so the file starts with
// the first frame taken. `Settings::heldBytes` bounds the video held in memory: the pictures waiting
// for the encoder and the encoded video waiting for the file. A picture that would pass it is not
// converted (its frame waits in its buffer); a packet that would pass it without a file ends the file
// before it (limit `fileNotReady`): no frame more is taken, what the encoder still makes is dropped,
// and what is held stays for the file.
//
// Presentation times come from the capture clock (variable frame rate) and must strictly increase;
// each packet lasts until the next frame, the last one for one frame at the expected rate.
//
// The file is written as fragments of about a second, each with its own small index, so what is on
// disk plays at every moment up to the last whole fragment: a crash, a kill or a power cut loses
// only the last second or two. `finish` adds an ordinary index (one movie box, the frame count in its
// header) and turns the file into an ordinary MP4 in place.
//
// The file is created exclusively (never one that exists), its folder synced so that its name
// survives a power cut, and its start written at once; room for
// the first fragment and its index is held right after. Before each packet goes to the file the
// writer makes sure the file can still be finished after it: room for the frames not yet written
// and the index of every frame is held on the disk (allocated to the file, so another program
// filling the disk cannot take it) and must stay below the largest file size allowed. When it would
// not, the writer stops taking frames, drops what it has not encoded yet and keeps the rest for
// `finish`: a full disk or a size limit ends the file early but playable. When the index cannot be
// written after all, the file stays fragmented and plays.
//
// Threading: `append`, `status` and `isReadyForMoreMediaData` may be called from any thread and never
// wait for the disk or the encoder; `createFile` does the disk work of the file's creation on the
// caller's thread; `finish` (which waits for the file) and `cancel` block until the writer's thread
// has ended, so call them off the video queue.
class CameraMP4Writer {
public:
    // The numbers appear in the recorder's "status=" text.
    enum class Status { unknown = 0, writing = 1, completed = 2, failed = 3, cancelled = 4 };

    // Free bytes on the file system that holds `path`; none when unknown. Called on the writer's thread.
    using FreeSpaceReader = std::function<std::optional<std::uint64_t>(const QString &path)>;

    struct Settings {
        int width = 0; // even, at least 2
        int height = 0; // even, at least 2
        std::int64_t averageBitRate = 0; // bits per second
        int expectedFrameRate = 30;
        // Capture-clock time at which the file's timeline starts; NaN: the first frame taken.
        double startTimeSeconds = 0;
        FreeSpaceReader freeSpace = {}; // empty: CameraStorageRoom::freeBytes
        // The name to try when the one given (or the last tried) is taken; empty to give up. Empty:
        // a taken name fails the set-up. The file is never one that existed before.
        std::function<QString(const QString &taken)> nextName = {};
        // Creates the file as CameraRecordingFile::create does (that one when empty); tests hold or
        // fail the creation through it.
        std::function<std::unique_ptr<CameraRecordingFile>(const QByteArray &fileName, int *error)> createFile
            = {};
        // Video held in memory: pictures waiting for the encoder, and encoded video while the file
        // is not made yet; 0: no bound (pictures then wait only while the encoder opens).
        std::int64_t heldBytes = 0;
        // Called on the thread that opens the encoder, before it does; tests hold the opening
        // through it, as a loaded machine does.
        std::function<void()> openingEncoder = {};
        // Hand-off buffers mapped before the take (CameraRecorderBuffers::prepare): the writer takes
        // its buffers there and gives them back as it goes; those it cannot take it maps itself.
        std::shared_ptr<CameraRecorderBuffers> buffers = {};
        // Black frames the encoder encodes (and drops) as it opens, so that the memory it maps by its
        // first frames (about 30 MB at 720p, a tenth of a second or more on a loaded machine) is mapped
        // before the take, for a writer made ahead; the first frame taken then starts the stream
        // afresh, as a key frame. A frame taken before they are all encoded ends the warm-up there.
        int warmUpFrames = 0;
    };

    // Why the writer stopped taking frames while the file could still be finished: the disk nearly
    // full, the largest file size allowed, or the file still not made when the video held for it
    // reached `heldBytes`.
    enum class Limit { none, diskSpace, fileSize, fileNotReady };

    // Where set-up failed: the file could not be created, the encoder refused the video settings, or
    // the file's header could not be written.
    enum class SetupStage { file, input, start };

    class SetupError : public std::runtime_error {
    public:
        SetupError(SetupStage stage, const QString &message, int systemError = 0);
        SetupStage stage() const { return m_stage; }
        QString message() const { return QString::fromUtf8(what()); }
        // The errno behind it (ENOSPC when the disk was full); 0 when it was not a system error.
        int systemError() const { return m_systemError; }
        // The file the writer had created for it, and removed; empty when none was created.
        QString removedFile() const { return m_removedFile; }

    private:
        friend class CameraMP4Writer;
        SetupStage m_stage;
        int m_systemError;
        QString m_removedFile;
    };

    // Frame buffers between the video queue and the encoder thread.
    static constexpr int kPoolSize = 4;

    // Starts opening the encoder without touching the disk; frames are taken at once.
    // Throws SetupError (input) for a size it cannot encode. The encoder's own set-up failing later
    // is a failure of the writer (status failed, `setupError`).
    explicit CameraMP4Writer(const Settings &settings);
    // Creates the file at `path` (or the first free name of `settings.nextName` after it) and writes
    // its start; the video held meanwhile then goes to it. Blocks on the disk: call it off the video
    // queue, once. Throws SetupError (file), and the writer fails with it: a file it created is then
    // removed, and no other file is touched. A writer already failed throws its own set-up error; a
    // cancelled one creates nothing.
    void createFile(const QString &path);
    // Instead of createFile: the file cannot be made (`message`, the errno behind it); the writer
    // fails with it, so a finish waiting for the file ends.
    void fileNotMade(const QString &message, int systemError);
    // Both at once, waiting for the encoder: throws SetupError for either (tools and tests).
    CameraMP4Writer(const QString &path, const Settings &settings);
    // Cancels a writer that was neither finished nor cancelled, and joins its thread.
    ~CameraMP4Writer();
    CameraMP4Writer(const CameraMP4Writer &) = delete;
    CameraMP4Writer &operator=(const CameraMP4Writer &) = delete;

    // The file it created, once made: the path given, or the free name it took instead; empty before.
    QString path() const;
    Settings settings() const;
    Status status() const;
    // The first failure's text; empty unless the status is failed.
    QString errorMessage() const;
    // The failure of the file's creation, of the encoder's set-up or of the file's header, when that
    // is how the writer failed.
    std::optional<SetupError> setupError() const;
    // The errno behind the first failure (ENOSPC for a full disk, EFBIG past a file-size limit); 0
    // when it was not a system error.
    int systemError() const;
    // After finish(): the ordinary index was written and the file closed, even when writing had
    // failed earlier.
    bool indexWritten() const;
    // After finish(): the file holds frames a player can open, through the ordinary index or the
    // fragments' own.
    bool playable() const;
    // What ended the file early, if anything; the status stays writing until `finish`.
    Limit limitReached() const;
    // Writing, within the room, and a pool buffer is free.
    bool isReadyForMoreMediaData() const;

    // Queues a copy of the frame's top-left settings-size region (the rest, if the frame is smaller,
    // is black) at the frame's timestamp. False when the frame is refused: not writing, out of room,
    // no free buffer, no pixels, a time that is not finite, before the start or not after the last one.
    bool append(const CameraRecorderFrame &frame);

    // Blocks until the encoder's opening has ended (for a writer made ahead of its take, so the take
    // does not share the machine with it); true when the encoder opened.
    bool waitForEncoder() const;
    // Whether the encoder's opening (and its warm-up) has ended, without waiting.
    bool encoderOpened() const;

    // Encodes what is queued, drains the encoder, waits for the file (createFile or fileNotMade),
    // writes what was held and the index and closes the file; blocks until done. Returns completed, or failed
    // with `errorMessage()`. After a failure the index is still attempted so that what was written stays
    // playable where possible.
    Status finish();
    // Drops what is queued, stops the encoder and closes the file unfinished; blocks until done.
    void cancel();
    // After finish() or cancel(): removes the file this writer created, but only while its name still
    // leads to that file (one another program renamed over it stays). True when removed.
    bool removeFile();

    // Frames written so far, and the media time they cover (from the start to the end of the last);
    // after finish(), those the file holds.
    std::int64_t framesWritten() const;
    double writtenSeconds() const;

    // What is in the file now: the frames of its whole fragments and the media time they cover (from
    // the start to the end of the last). Frames still in the encoder or the fragment being built are
    // not counted, so a recording that ends with nothing in its file never showed a frame.
    struct InFile {
        std::int64_t frames = 0;
        double seconds = 0;
    };
    InFile inFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
