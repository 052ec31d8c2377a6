#pragma once

#include "CamPersistedPayload.h"
#include "CamScriptStore.h"
#include "ZunoSerialQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

class CamStudioDocumentStore;

// Saves the studio document on one serial writer thread, so the main thread never waits on the disk
// (the atomic write syncs, a slider drag saves on every step, and another studio's save may hold the
// document's lock). A document still waiting is replaced by a newer one: the last state always
// reaches the disk, and saves happen in order.
//
// submit() and flush() are called from the owner's thread; `onResult` runs on the writer thread after
// each save, with the document that was saved. The destructor writes what is still waiting (unless a
// flushOrStop stopped the writer), then joins.
class CamStudioDocumentWriter {
public:
    using ResultHandler
        = std::function<void(const CamScriptStore::SaveResult &result, const CamPersistedPayload &saved)>;

    CamStudioDocumentWriter(CamStudioDocumentStore &store, ResultHandler onResult);
    ~CamStudioDocumentWriter();
    CamStudioDocumentWriter(const CamStudioDocumentWriter &) = delete;
    CamStudioDocumentWriter &operator=(const CamStudioDocumentWriter &) = delete;

    // `base`: the scripts of the file that `payload` was made from (see CamScriptStore::save).
    void submit(CamPersistedPayload payload, CamScriptStore::Scripts base = nullptr);
    // Saves `payload` only if another process replaced the file since the store read or wrote it, and
    // only when no document waits, is being saved or failed (those are saved instead).
    void submitIfReplaced(CamPersistedPayload payload, CamScriptStore::Scripts base);
    // Waits until every submitted document is saved (or failed) and its result reported, at most
    // `limit`; false when the time ran out first.
    bool flush(std::chrono::milliseconds limit);
    // A flush whose "not saved" holds: when `limit` runs out, what is not on disk yet is stopped for
    // good (the file stays as it was, and no later save of this writer replaces it), and false says
    // so. A save whose new file is already taking the document's name is not stopped: it is waited
    // for a while more and counts as saved (see unsavedReason for a rename that failed meanwhile).
    bool flushOrStop(std::chrono::milliseconds limit);
    // Queues the pending failed document again; false when there is none (or a newer one waits).
    bool retry();
    // Why the newest document is not on disk, once its save has failed; none when it was saved.
    std::optional<QString> unsavedReason() const;

private:
    struct Document {
        CamPersistedPayload payload;
        CamScriptStore::Scripts base;
        bool onlyIfReplaced = false;
    };

    void writeNext();
    // The save's last check before its rename: false once stopped.
    bool mayReplace();

    CamStudioDocumentStore &m_store;
    ResultHandler m_onResult;
    mutable std::mutex m_lock;
    std::condition_variable m_idle;
    std::optional<Document> m_waiting;
    bool m_writing = false;
    std::optional<Document> m_failed; // the newest document, its save failed
    QString m_failure;
    bool m_replacing = false; // the save under way passed mayReplace: its rename counts as saved
    bool m_stopped = false;
    std::stop_source m_stop; // requested with m_stopped: ends a save's wait for the lock
    ZunoSerialQueue m_queue; // last: stopped and joined before the rest goes
};
