/*
 * Runs the catalog store's refresh chain. Three registry calls run in turn, each on a worker from
 * `m_tasks`: load the current pair, sync if needed, then, optionally, probe the local servers.
 * Each result comes back through `zunoThenWhileAlive` with the store as context, where `publish`
 * swaps document and record together and emits `stateChanged`. `m_isSyncing` keeps refreshes from
 * overlapping and is cleared by `finish`, which also completes the future returned to the caller.
 */
#include "ZunoAIModelCatalogStore.h"

#include "ZunoAIModelRegistry.h"
#include "ZunoWhileAlive.h"

#include <QPromise>

#include <optional>

// The bundled document is decoded right here, so construction reads a resource file on the calling
// thread.
ZunoAIModelCatalogStore::ZunoAIModelCatalogStore(std::shared_ptr<ZunoAIModelRegistry> registry,
    const QString &ollamaBaseURL, const QString &lmStudioBaseURL, QObject *parent)
    : QObject(parent)
    , m_registry(std::move(registry))
    , m_ollamaBaseURL(ollamaBaseURL)
    , m_lmStudioBaseURL(lmStudioBaseURL)
    , m_document(ZunoAIModelRegistry::loadBundledFallback())
{
    m_meta.sourceUrl = QString::fromLatin1(ZunoAIModelRegistry::kDefaultCatalogURL);
    m_meta.origin = ZunoAICatalogOrigin::bundled;
}

ZunoAIModelCatalogStore::~ZunoAIModelCatalogStore()
{
    // The workers never wait on the main thread, so waiting for them here cannot deadlock.
    m_tasks.stopAndWait();
}

ZunoAIModelCatalogStore *ZunoAIModelCatalogStore::shared()
{
    // Never deleted, so its destructor never runs and its task group is never waited for.
    static ZunoAIModelCatalogStore *const store = new ZunoAIModelCatalogStore(ZunoAIModelRegistry::shared());
    return store;
}

void ZunoAIModelCatalogStore::publish(
    const ZunoAIModelCatalogDocument &document, const ZunoAIModelSyncMeta &meta)
{
    m_document = document;
    m_meta = meta;
    emit stateChanged();
}

void ZunoAIModelCatalogStore::setSyncing(bool syncing)
{
    m_isSyncing = syncing;
    emit stateChanged();
}

QFuture<void> ZunoAIModelCatalogStore::refresh(bool force, bool discoverLocal)
{
    // Only one chain runs at a time. A second caller gets a ready future even though the running
    // refresh has not ended.
    if (m_isSyncing)
        return QtFuture::makeReadyFuture();
    setSyncing(true);

    // Shared, so every continuation, each holding its own copy of `finish`, completes the same
    // promise.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // Called as the last step on each path, so `isSyncing` goes back to false once per started
    // refresh.
    const auto finish = [this, promise] {
        setSyncing(false);
        promise->finish();
    };
    // Copied so that the worker lambdas hold the registry by shared ownership and read nothing
    // through `this`.
    const std::shared_ptr<ZunoAIModelRegistry> registry = m_registry;

    // Each worker catches whatever its step throws (even running out of memory), so the chain always
    // reaches `finish` and the store never stays syncing.
    using Current = std::pair<ZunoAIModelCatalogDocument, ZunoAIModelSyncMeta>;
    zunoThenWhileAlive(m_tasks.run([registry]() -> std::optional<Current> {
        try {
            return registry->loadCurrent();
        } catch (const std::exception &error) {
            qWarning("The model catalog could not be loaded: %s", error.what());
        } catch (...) {
            qWarning("The model catalog could not be loaded");
        }
        return std::nullopt;
    }),
        this, [=, this](const std::optional<Current> &current) {
            // A failed load keeps the bundled document set by the constructor, and the chain still
            // goes on to the sync.
            if (current)
                publish(current->first, current->second);
            zunoThenWhileAlive(
                m_tasks.run([registry, force](
                                std::stop_token stop) -> std::optional<ZunoAIModelRegistry::SyncResult> {
                    try {
                        return registry->syncIfNeeded(force, stop);
                    } catch (const std::exception &error) {
                        qWarning("The model catalog check failed: %s", error.what());
                    } catch (...) {
                        qWarning("The model catalog check failed");
                    }
                    return std::nullopt;
                }),
                this, [=, this](const std::optional<ZunoAIModelRegistry::SyncResult> &synced) {
                    // No result, because the sync threw, keeps the published pair. A result marked
                    // unchanged is still published, which also emits `stateChanged`.
                    if (synced)
                        publish(synced->document, synced->meta);
                    if (!discoverLocal) {
                        finish();
                        return;
                    }
                    // The base URLs are copied into the worker, so the worker reads no member of
                    // the store.
                    zunoThenWhileAlive(m_tasks.run([registry, ollama = m_ollamaBaseURL,
                                                       lmStudio = m_lmStudioBaseURL](std::stop_token stop) {
                        try {
                            return registry->discoverLocalModels(ollama, lmStudio, stop);
                        } catch (const std::exception &error) {
                            qWarning("Local model discovery failed: %s", error.what());
                        } catch (...) {
                            qWarning("Local model discovery failed");
                        }
                        return QList<ZunoAIDiscoveredLocalModel>();
                    }),
                        this, [=, this](const QList<ZunoAIDiscoveredLocalModel> &models) {
                            // Replaced even with an empty list, which is what both a failed
                            // discovery and servers with no models produce.
                            m_discoveredLocalModels = models;
                            emit stateChanged();
                            finish();
                        });
                });
        });
    return done;
}
