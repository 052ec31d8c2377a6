#pragma once

#include "CamPersistedPayload.h"
#include "ZunoWords.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// Reads and writes the studio document, "zunocam-store.json", one pretty-printed JSON object with
// sorted keys. Each save replaces it atomically, so the file is always the last document saved
// successfully.
//
// Two studios may share the file (two desktop sessions of one user), and the user may change it while
// a studio runs (an edit by hand, a sync from another computer, a restored backup). A save takes an
// advisory lock on a hidden sibling (".zunocam-store.json.lock"), reads the file again if it changed
// since this store last read or wrote it (its size, times or inode differ), and merges what was changed
// there meanwhile (CamDocumentMerge): scripts by id against the scripts the document was made from
// (its base), the other values key by key against this store's previous document, keys it does not
// know (a newer build's, a hand-written one's) kept. What the change there deleted stays deleted, what
// it edited stays edited. A save that would change nothing writes nothing.
// An older build writes the document from its memory, without reading or locking it, and drops the key
// every save here writes ("mergingSaves"): a file that had that key and lost it is taken for such a
// write, and a script it lacks for one it never saw, never for a deletion. Nothing else marks a file as
// an older build's.
//
// A document that fails to load is never silently overwritten: the load moves the unreadable file aside
// ("zunocam-store.corrupt-<time>.json") so the user's scripts can be recovered, and when it cannot, every
// save tries again first and refuses to write until it can. The document has one cap, kMaxDocumentBytes,
// on load and on save alike: a save that would pass it fails, so no saved document is refused when read.
// A save writes compact JSON where the pretty form would pass the cap, and a load takes only a document
// whose save fits it, so a document that loads can always be saved back unchanged.
// A failed save is returned to the caller and reported to the message handler.
// Opening a store removes the temporary files that saves cut short by a kill left beside the document,
// when no other studio holds the lock.
//
// Not thread-safe: one thread at a time (the studio loads on its main thread at start, then saves on
// its document writer's thread). Only a save waits for the lock, and only for a while (kLockPatience).
class CamScriptStore {
public:
    // A document of scripts is a few hundred KB; this leaves room for long ones while a file at the cap
    // costs only a few times its size to read.
    static constexpr qsizetype kMaxDocumentBytes = 4 * 1024 * 1024;

    // Another studio holds the lock for one read and write, milliseconds; held this long, it is stuck.
    static constexpr std::chrono::milliseconds kLockPatience { 10000 };

    // Scripts as a document holds them, shared without a copy.
    using Scripts = std::shared_ptr<const std::vector<TeleprompterScript>>;

    enum class MessageLevel { warn, error };
    // Receives what the store must not swallow; without one, messages go to Qt's warning output.
    using MessageHandler = std::function<void(MessageLevel level, const QString &message)>;

    struct SaveResult {
        bool ok = true;
        QString message; // why the document was not written; empty when it was
        // Where this save moved an unreadable document before writing, for telling the user once.
        std::optional<QString> rescuedFileURL;
        // The scripts the file holds after the save: the base of a document made from them. None when
        // the save failed.
        Scripts stored;
        // `stored` has scripts changed outside this store (added, edited, deleted) since the base: the
        // caller takes them in, or its next save undoes them.
        bool tookInOthers = false;
        // The file had been replaced by a build that does not merge (an older one), told by the mark
        // gone: the scripts it lacked were kept, and its copies taken only where newer.
        bool writtenByOlderBuild = false;
        // Why not written, for the user in any language; `message` is the log's English line.
        ZunoWords why;
        // Not written because the caller's SaveStop stopped it: the file is as it was. Not a failure
        // to show, only one to count as "not saved".
        bool stopped = false;
        explicit operator bool() const { return ok; }
    };

    // How a caller that may say "not saved" while a save is midway (a quit) keeps its word: `stop` ends
    // the wait for the lock, and `mayReplace` is asked last, just before the new file takes the
    // document's name (see ZunoAtomicFile::Options::mayReplace). Either way the save is stopped.
    struct SaveStop {
        std::stop_token stop;
        std::function<bool()> mayReplace;
    };

    // `directory` defaults to "ZunoCam" in the user's Application Support folder. The folder is
    // created with any missing parents; a failure to do so shows only when saving.
    explicit CamScriptStore(const std::optional<QString> &directory = std::nullopt);
    ~CamScriptStore();
    CamScriptStore(const CamScriptStore &) = delete;
    CamScriptStore &operator=(const CamScriptStore &) = delete;

    QString fileURL() const { return m_fileURL; }
    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }

    // The stored document, or the default document when the file is missing, unreadable (a FIFO, a
    // folder or a device in its place, refused without waiting; a file over kMaxDocumentBytes) or not a
    // valid document (one bad value anywhere rejects all of it, and so do bytes after the JSON value, a
    // NUL included), and a document that would pass the cap as a save writes it. Never fails; writes
    // nothing but the move of an unreadable file aside, which it reports.
    CamPersistedPayload load();

    // The scripts of the file when this store last read or wrote it (empty when it was missing or
    // unreadable); null before the first load or save.
    Scripts storedScripts() const;

    // Writes the whole document atomically, merged with what was changed in the file since `base` (see
    // above), pretty-printed, or compact when only that fits the cap: a crash or a failed write leaves
    // the previous file as it was, and so does a document over kMaxDocumentBytes even compact. An
    // unreadable file that the last load could not move aside, or that took the document's place since,
    // is moved first. `base`: the scripts `payload` was made from, those of the last load or of a save
    // the caller took in (SaveResult::stored); by default those of the file as this store last read or
    // wrote it, or as it is now when this store has not read it yet. `stop`: see SaveStop.
    SaveResult save(const CamPersistedPayload &payload, Scripts base = nullptr, const SaveStop &stop = {});

    // Whether the file is no longer the one this store last read or wrote (another process replaced or
    // changed it, or it was unreadable then): the next save reads it again. False before the first load
    // or save.
    bool fileReplaced() const;

    // The name the unreadable document was moved to by the last rescue, if any.
    std::optional<QString> rescuedFileURL() const { return m_rescuedFileURL; }

private:
    struct State;

    // Reads the file as it is now, for a save under the lock: an unreadable file is moved aside (said
    // in `result`). None, or the failed save when it could not be moved.
    std::optional<SaveResult> readBack(SaveResult &result);
    bool rescueUnreadableDocument(ZunoWords *failure);
    SaveResult failedSave(
        const QString &message, const ZunoWords &why, MessageLevel level = MessageLevel::error) const;
    SaveResult stoppedSave() const;
    void report(MessageLevel level, const QString &message) const;

    QString m_directory;
    QString m_fileURL;
    std::unique_ptr<State> m_state;
    QString m_unreadableReason; // why the file in place could not be read, for the report of its move
    std::optional<QString> m_rescuedFileURL;
    MessageHandler m_messageHandler;
};
