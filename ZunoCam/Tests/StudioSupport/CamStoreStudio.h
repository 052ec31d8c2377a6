#pragma once

#include "CamScriptStore.h"

#include <functional>

// A studio as the store sees it: its store, and the document it shows, which takes in the scripts its
// saves merged.
struct CamStoreStudio {
    explicit CamStoreStudio(const QString &folder)
        : store(folder)
        , document(store.load())
    {
    }

    // Changes the document as the user would, then saves it as the studio does.
    CamScriptStore::SaveResult change(const std::function<void(CamPersistedPayload &)> &edit)
    {
        edit(document);
        const CamScriptStore::SaveResult result = store.save(document);
        if (result)
            document.scripts = *result.stored;
        return result;
    }

    CamScriptStore store;
    CamPersistedPayload document;
};
