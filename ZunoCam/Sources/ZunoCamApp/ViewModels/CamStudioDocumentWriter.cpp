#include "CamStudioDocumentWriter.h"

#include "CamStudioDocumentStore.h"

CamStudioDocumentWriter::CamStudioDocumentWriter(CamStudioDocumentStore &store, ResultHandler onResult)
    : m_store(store)
    , m_onResult(std::move(onResult))
    , m_queue(QStringLiteral("com.quarnwell.zunocam.document"))
{
}

CamStudioDocumentWriter::~CamStudioDocumentWriter()
{
    m_queue.stop();
}

void CamStudioDocumentWriter::submit(CamPersistedPayload payload, CamScriptStore::Scripts base)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_lock);
        schedule = !m_waiting.has_value();
        m_waiting = Document { std::move(payload), std::move(base) };
        m_failed.reset(); // superseded: the newer document carries the change
    }
    // A task already queued for the waiting slot takes the newer document.
    if (schedule)
        m_queue.async([this] { writeNext(); });
}

void CamStudioDocumentWriter::submitIfReplaced(CamPersistedPayload payload, CamScriptStore::Scripts base)
{
    {
        std::lock_guard lock(m_lock);
        // A save under way merges the file itself; one queued behind it would take the place its
        // failure is kept in, and a failed save would then read as saved.
        if (m_waiting || m_failed || m_writing)
            return;
        m_waiting = Document { std::move(payload), std::move(base), true };
    }
    m_queue.async([this] { writeNext(); });
}

bool CamStudioDocumentWriter::flush(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_lock);
    return m_idle.wait_for(lock, limit, [this] { return !m_waiting && !m_writing; });
}

bool CamStudioDocumentWriter::flushOrStop(std::chrono::milliseconds limit)
{
    const auto idle = [this] { return !m_waiting && !m_writing; };
    {
        std::unique_lock lock(m_lock);
        if (m_idle.wait_for(lock, limit, idle))
            return true;
        // Renaming the newest document: the file holds it, or will in a moment (a folder sync may
        // stall, a failed rename is told meanwhile).
        if (m_replacing && !m_waiting) {
            m_idle.wait_for(lock, limit, idle);
            return true;
        }
        m_stopped = true;
    }
    m_stop.request_stop();
    return false;
}

bool CamStudioDocumentWriter::mayReplace()
{
    std::lock_guard lock(m_lock);
    m_replacing = !m_stopped;
    return m_replacing;
}

bool CamStudioDocumentWriter::retry()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_failed || m_waiting)
            return false;
        m_waiting = std::exchange(m_failed, std::nullopt);
    }
    m_queue.async([this] { writeNext(); });
    return true;
}

std::optional<QString> CamStudioDocumentWriter::unsavedReason() const
{
    std::lock_guard lock(m_lock);
    if (m_failed)
        return m_failure;
    return std::nullopt;
}

void CamStudioDocumentWriter::writeNext()
{
    std::optional<Document> document;
    {
        std::lock_guard lock(m_lock);
        document = std::exchange(m_waiting, std::nullopt);
        // Given up by a flushOrStop: never written, and kept as not saved.
        if (document && m_stopped) {
            if (!document->onlyIfReplaced) {
                m_failed = std::move(document);
                m_failure = QStringLiteral("Studio document not saved: its save was given up");
            }
            document.reset();
        }
        m_writing = document.has_value();
    }
    if (!document) {
        m_idle.notify_all();
        return;
    }
    if (document->onlyIfReplaced && !m_store.fileReplaced()) {
        {
            std::lock_guard lock(m_lock);
            m_writing = false;
        }
        m_idle.notify_all();
        return;
    }
    const CamScriptStore::SaveResult result = m_store.save(
        document->payload, document->base, { m_stop.get_token(), [this] { return mayReplace(); } });
    // Reported before the writer counts as idle, so a flush that returns has seen every result.
    if (m_onResult)
        m_onResult(result, document->payload);
    {
        std::lock_guard lock(m_lock);
        m_writing = false;
        m_replacing = false;
        // Kept for a retry unless a newer document already waits.
        if (!result.ok && !m_waiting) {
            m_failed = std::move(document);
            m_failure = result.message;
        }
    }
    m_idle.notify_all();
}
