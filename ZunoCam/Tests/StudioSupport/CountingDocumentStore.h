/*
 * Wraps a CamScriptStore on the given folder and passes every call through to it, adding load and
 * save counts that a test can read from any thread because both counters are atomic. Only load
 * also writes to the shared call log, as "store.load", so a test can see where loading falls among
 * the other logged calls. Saves are counted but not logged.
 */
#pragma once

#include "CamStudioCallLog.h"
#include "CamStudioDocumentStore.h"

#include <atomic>
#include <memory>

// The real document store in a given folder, counting its reads and writes.
class CountingDocumentStore : public CamStudioDocumentStore {
public:
    CountingDocumentStore(const QString &directory, std::shared_ptr<CamStudioCallLog> log)
        : m_store(directory)
        , m_log(std::move(log))
    {
    }

    CamPersistedPayload load() override
    {
        // Logged before loading, so the entry is there even if the load throws.
        m_log->add(QStringLiteral("store.load"));
        ++m_loads;
        return m_store.load();
    }
    std::optional<QString> rescuedFileURL() const override { return m_store.rescuedFileURL(); }
    CamScriptStore::Scripts storedScripts() const override { return m_store.storedScripts(); }
    CamScriptStore::SaveResult save(const CamPersistedPayload &payload, const CamScriptStore::Scripts &base,
        const CamScriptStore::SaveStop &stop) override
    {
        ++m_saves;
        return m_store.save(payload, base, stop);
    }
    void setMessageHandler(CamScriptStore::MessageHandler handler) override
    {
        m_store.setMessageHandler(std::move(handler));
    }
    bool fileReplaced() const override { return m_store.fileReplaced(); }

    int loads() const { return m_loads; }
    int saves() const { return m_saves; }
    QString fileURL() const { return m_store.fileURL(); }

private:
    CamScriptStore m_store;
    std::shared_ptr<CamStudioCallLog> m_log;
    std::atomic<int> m_loads { 0 };
    std::atomic<int> m_saves { 0 };
};
