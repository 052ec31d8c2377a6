#pragma once

#include "CamPersistedPayload.h"
#include "CamScriptStore.h"

#include <QString>

#include <optional>

// Where the studio document is read and written. The real one is CamScriptStore; tests wrap it to
// count reads and writes. load() and storedScripts() run once on the main thread at start-up; save()
// and the message handler run on the studio's document writer thread.
class CamStudioDocumentStore {
public:
    virtual ~CamStudioDocumentStore() = default;

    virtual CamPersistedPayload load() = 0;
    // Where a load moved an unreadable document aside (none when it found none, or could not move it),
    // so the studio can tell the user at start. Main thread, right after load().
    virtual std::optional<QString> rescuedFileURL() const = 0;
    // The scripts of the file the load read: the base of the first save (see CamScriptStore::save).
    virtual CamScriptStore::Scripts storedScripts() const = 0;
    // `stop`: how the writer stops a save it has given up (see CamScriptStore::SaveStop).
    virtual CamScriptStore::SaveResult save(const CamPersistedPayload &payload,
        const CamScriptStore::Scripts &base, const CamScriptStore::SaveStop &stop)
        = 0;
    virtual void setMessageHandler(CamScriptStore::MessageHandler handler) = 0;
    // Whether another process replaced the file since the last load or save (see CamScriptStore).
    virtual bool fileReplaced() const = 0;
};
