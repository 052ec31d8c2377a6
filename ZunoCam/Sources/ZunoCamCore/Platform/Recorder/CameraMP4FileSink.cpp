#include "CameraMP4FileSink.h"

#include "CameraMP4BoxReader.h"
#include "CameraMP4IndexBuilder.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kBufferBytes = 64 * 1024;
constexpr std::uint8_t kHiddenType[4] = { 'f', 'r', 'e', 'e' };
constexpr std::uint8_t kFragmentType[4] = { 'm', 'o', 'o', 'f' };
// Written data starts on its way to the disk in steps of this size, so the sync at the end of a
// fragment has little left to wait for.
constexpr std::uint64_t kWritebackStep = 256 * 1024;

} // namespace

CameraMP4FileSink::~CameraMP4FileSink()
{
    close();
}

int CameraMP4FileSink::open(const QByteArray &fileName)
{
    int error = 0;
    std::unique_ptr<CameraRecordingFile> file = CameraRecordingFile::create(fileName, &error);
    return file ? open(std::move(file)) : error;
}

int CameraMP4FileSink::open(std::unique_ptr<CameraRecordingFile> file)
{
    m_file = std::move(file);
    // The file starts as a recording from its first byte, before any room is held for it: that start
    // is what tells CameraRecordingSweep that a file is a sink's own, so an empty file never is.
    const std::vector<std::uint8_t> header = CameraMP4IndexBuilder::headerWhileWriting();
    if (const int error = m_file->write(header.data(), header.size(), 0))
        return m_error = error;
    m_size = header.size();
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferBytes));
    m_io = buffer ? avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &writePacket, nullptr)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return ENOMEM;
    }
    // The muxer's output goes on to the file when its user flushes (the writer: after the header,
    // each packet and the end) or the buffer fills, not at the muxer's own flush points: one place
    // decides when bytes reach the file.
    m_io->min_packet_size = kBufferBytes;
    m_syncer = std::thread([this] { runSyncer(); });
    return 0;
}

int CameraMP4FileSink::writePacket(void *opaque, std::uint8_t *data, int size)
{
    const int error = static_cast<CameraMP4FileSink *>(opaque)->take(data, std::size_t(size));
    return error ? AVERROR(error) : size;
}

int CameraMP4FileSink::take(const std::uint8_t *data, std::size_t size)
{
    if (!m_error)
        m_error = m_syncError;
    if (m_error)
        return m_error;
    if (!m_muxerFileTypeTaken) {
        // The muxer starts with its file type box: ours, and the space for the media data header,
        // written at the open, take its place. Offsets in the fragments count from each fragment, so
        // nothing else moves.
        std::size_t wanted = 8;
        while (size > 0) {
            if (m_muxerFileType.size() >= 8)
                wanted = CameraMP4BoxReader(m_muxerFileType).u32(0).value_or(0);
            if (m_muxerFileType.size() >= wanted)
                break;
            const std::size_t n = std::min(wanted - m_muxerFileType.size(), size);
            m_muxerFileType.insert(m_muxerFileType.end(), data, data + n);
            data += n;
            size -= n;
        }
        const CameraMP4BoxReader muxerFileType(m_muxerFileType);
        if (m_muxerFileType.size() >= 8
            && (muxerFileType.u32(4) != CameraMP4BoxReader::code("ftyp") || *muxerFileType.u32(0) < 8))
            return m_error = EPROTO;
        if (m_muxerFileType.size() < 8 || m_muxerFileType.size() < *muxerFileType.u32(0))
            return 0;
        m_muxerFileTypeTaken = true;
    }
    if (size == 0)
        return 0;

    // A fragment's box goes to the file as a `free` box until all its media data is there: a file
    // cut in the middle of a fragment then ends in boxes players skip, not in one that promises
    // frames it does not hold.
    const std::uint64_t at = m_size;
    const CameraMP4FragmentScanner::Whole before = m_fragments.whole();
    m_fragments.feed(data, size, at);
    // A fragment made whole by bytes that did not all reach the file is not in it.
    const auto failed = [&](int error) {
        m_fragments.forgetWholeSince(before);
        return m_error = error;
    };
    std::vector<std::uint8_t> copy;
    for (const std::uint64_t start : m_fragments.takeFragmentStarts()) {
        const std::uint64_t type = start + 4;
        m_hiddenTypes.push_back(type);
        for (std::uint64_t i = 0; i < 4; ++i) {
            if (type + i < at) {
                if (const int error = m_file->write(kHiddenType + i, 1, type + i))
                    return failed(error);
            } else if (type + i < at + size) {
                if (copy.empty())
                    copy.assign(data, data + size);
                copy[type + i - at] = kHiddenType[i];
            }
        }
    }
    if (const int error = m_file->write(copy.empty() ? data : copy.data(), size, at))
        return failed(error);
    m_size += size;
    if (m_size - m_writebackEnd >= kWritebackStep) {
        m_file->startWriteback(m_writebackEnd, m_size - m_writebackEnd);
        m_writebackEnd = m_size;
    }
    showWholeFragments();
    return 0;
}

void CameraMP4FileSink::showWholeFragments()
{
    if (m_hiddenTypes.empty() || m_fragments.wholeEnd() <= m_hiddenTypes.front())
        return;
    {
        std::lock_guard lock(m_syncLock);
        while (!m_hiddenTypes.empty() && m_fragments.wholeEnd() > m_hiddenTypes.front()) {
            m_readyTypes.push_back(m_hiddenTypes.front());
            m_hiddenTypes.pop_front();
        }
    }
    m_syncWake.notify_one();
    // The sync takes what is written; the writeback hint starts after it.
    m_writebackEnd = m_size;
}

// A fragment turns into a `moof` only once its data, and a size that covers it, are on the disk: a
// power cut can then never leave a `moof` whose data did not make it. The new type is synced at once,
// so that at most the fragment being synced, and the one the muxer is building, are lost. Writes of
// later fragments go on meanwhile, at other offsets.
void CameraMP4FileSink::runSyncer()
{
    for (;;) {
        std::deque<std::uint64_t> types;
        {
            std::unique_lock lock(m_syncLock);
            m_syncWake.wait(lock, [this] { return !m_readyTypes.empty() || m_stopSyncing; });
            if (m_readyTypes.empty())
                return;
            types.swap(m_readyTypes);
            m_syncing = true;
        }
        // After a failed sync nothing more is shown: the file plays up to the last fragment shown.
        int error = m_syncError;
        if (!error)
            error = m_file->syncData();
        for (const std::uint64_t type : types) {
            if (!error)
                error = m_file->write(kFragmentType, 4, type);
        }
        if (!error)
            error = m_file->syncData();
        {
            std::lock_guard lock(m_syncLock);
            if (error && !m_syncError)
                m_syncError = error;
            m_syncing = false;
        }
        m_syncDone.notify_all();
    }
}

int CameraMP4FileSink::waitUntilShown()
{
    std::unique_lock lock(m_syncLock);
    m_syncDone.wait(lock, [this] { return (m_readyTypes.empty() && !m_syncing) || !m_syncer.joinable(); });
    return m_syncError;
}

void CameraMP4FileSink::stopSyncer()
{
    if (!m_syncer.joinable())
        return;
    {
        std::lock_guard lock(m_syncLock);
        m_stopSyncing = true;
    }
    m_syncWake.notify_one();
    m_syncer.join();
}

CameraMP4FileSink::Room CameraMP4FileSink::hold(std::uint64_t bytes, std::uint64_t ahead)
{
    if (!m_file || m_cannotHold)
        return Room::unknown;
    if (m_size + bytes <= m_heldEnd)
        return Room::held;
    for (const std::uint64_t wanted : { std::max(ahead, bytes), bytes }) {
        const int error = m_file->allocate(m_size, wanted);
        if (error == 0) {
            m_heldEnd = m_size + wanted;
            return Room::held;
        }
        if (error != ENOSPC && error != EDQUOT) {
            // Not every file system allocates ahead (EOPNOTSUPP); the room is then only checked.
            m_cannotHold = true;
            return Room::unknown;
        }
    }
    return Room::full;
}

int CameraMP4FileSink::cutTo(std::uint64_t size)
{
    if (const int error = m_file->resize(size))
        return error;
    m_size = size;
    return 0;
}

int CameraMP4FileSink::finish(std::uint64_t firstDecodeTime)
{
    if (!m_file)
        return EBADF;
    // The file is changed below (cut, index, header) only once the syncer is done with it.
    if (const int error = waitUntilShown())
        return error;
    // What a failed write left of a fragment would only confuse a player; a write that failed may
    // have put part of its bytes beyond `m_size`.
    if ((m_fragments.wholeEnd() < m_size || m_error) && m_muxerFileTypeTaken) {
        if (const int error
            = cutTo(std::max<std::uint64_t>(m_fragments.wholeEnd(), CameraMP4IndexBuilder::kHeaderBytes)))
            return error;
    }
    if (m_fragments.failed())
        return EPROTO;
    const std::vector<CameraMP4Sample> &samples = m_fragments.samples();
    if (samples.empty())
        return 0; // nothing to index
    const auto movie = CameraMP4IndexBuilder::movie(m_fragments.movie(), samples, firstDecodeTime);
    if (!movie)
        return EPROTO;

    // The index is on the disk before the header that points to it.
    const std::uint64_t movieOffset = m_size;
    int error = m_file->write(movie->data(), movie->size(), movieOffset);
    if (!error)
        error = m_file->syncData();
    if (error) {
        cutTo(movieOffset);
        return error;
    }
    m_size += movie->size();

    const std::vector<std::uint8_t> header = CameraMP4IndexBuilder::headerWhenFinished(movieOffset);
    error = m_file->write(header.data(), header.size(), 0);
    if (!error)
        error = m_file->syncData();
    if (error) {
        // Back to a fragmented file that plays, if the disk lets us.
        const std::vector<std::uint8_t> before = CameraMP4IndexBuilder::headerWhileWriting();
        m_file->write(before.data(), before.size(), 0);
        cutTo(movieOffset);
        return error;
    }
    m_indexed = true;
    releaseHold();
    return 0;
}

void CameraMP4FileSink::releaseHold()
{
    if (m_file && m_heldEnd > m_size)
        m_file->releaseBeyond(m_size);
    m_heldEnd = m_size;
}

int CameraMP4FileSink::close()
{
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    // Whole fragments are still shown: the syncer ends once they are.
    stopSyncer();
    if (!m_file)
        return 0;
    releaseHold();
    const int result = m_file->close();
    m_file.reset();
    return result;
}
