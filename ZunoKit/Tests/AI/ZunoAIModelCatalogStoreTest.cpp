/*
 * Tests for the model catalog store, which wraps a shared registry and publishes a catalog
 * document, its sync record and the discovered local models, announcing each change through
 * stateChanged. Each test builds a StoreFixture whose one fake server answers the catalog download
 * and both local probes, then calls refresh and waits on the QFuture it returns. The tests cover
 * the order of published states, a refresh that arrives while another runs, how discovery replaces
 * or keeps the local models, and how the store's destruction stops a hanging request and keeps a
 * late worker from writing after its owner.
 */
#include "ZunoAIModelCatalogStore.h"
#include "ZunoAIModelRegistry.h"
#include "ZunoAIRegistryTestSupport.h"
#include "ZunoFakeHttpServer.h"
#include "ZunoHttpSession.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// Upper bound in milliseconds for each wait in this file, passed through zunoTestMs; a wait
// returns as soon as its condition holds, so this only limits how long a failing test hangs.
constexpr int kWait = 20000;

// Spins the Qt event loop while polling, so the store's queued signals are delivered during the
// wait; returns false if the future has not finished within kWait.
bool finishes(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, zunoTestMs(kWait));
}

// A store on a temporary cache, a fake catalog server and fake local servers on the same port.
struct StoreFixture {
    // The catalog answers version "synced", /api/tags lists one model and /v1/models lists none,
    // so a discovering refresh finds exactly one local model.
    StoreFixture()
    {
        server.route("GET", "/models.json", Reply::text(200, catalogBody(QStringLiteral("synced"))));
        server.route("GET", "/api/tags", Reply::text(200, R"({"models": [{"name": "llama3.2:latest"}]})"));
        server.route("GET", "/v1/models", Reply::text(200, R"({"data": []})"));
    }
    // An empty argument falls back to this fixture's server: its root for the Ollama probe and its
    // /v1 path for LM Studio, so both probes reach the routes above.
    std::unique_ptr<ZunoAIModelCatalogStore> store(const QString &ollama = {}, const QString &lmStudio = {})
    {
        return std::make_unique<ZunoAIModelCatalogStore>(registry,
            ollama.isEmpty() ? QString::fromLatin1(server.url("")) : ollama,
            lmStudio.isEmpty() ? QString::fromLatin1(server.url("/v1")) : lmStudio);
    }

    // Declared before registry so that dir and server exist when registry's initializer reads
    // dir.path() and server.url(); members are built in declaration order.
    QTemporaryDir dir;
    ZunoFakeHttpServer server;
    std::shared_ptr<ZunoAIModelRegistry> registry
        = std::make_shared<ZunoAIModelRegistry>(dir.path(), QString::fromLatin1(server.url("/models.json")));
};

} // namespace

TEST(ZunoAIModelCatalogStore, AFreshStoreShowsTheBuiltInCatalogAsBundled)
{
    StoreFixture f;
    const auto store = f.store();
    EXPECT_EQ(store->document(), ZunoAIModelRegistry::loadBundledFallback());
    ZunoAIModelSyncMeta expected;
    expected.sourceUrl = QString::fromLatin1(ZunoAIModelRegistry::kDefaultCatalogURL);
    expected.origin = ZunoAICatalogOrigin::bundled;
    EXPECT_EQ(store->meta(), expected);
    EXPECT_TRUE(store->discoveredLocalModels().isEmpty());
    EXPECT_FALSE(store->isSyncing());
    // Construction alone makes no request: the built-in catalog is shown without contacting the
    // server.
    EXPECT_TRUE(f.server.requests().empty());
}

TEST(ZunoAIModelCatalogStore, PublishesTheCacheFirstThenTheSyncThenTheLocalModels)
{
    StoreFixture f;
    // A cached catalog "cached" lets the test tell the cache step apart from the sync step that
    // follows.
    writeFile(f.dir.filePath(QStringLiteral("models.json")), catalogBody(QStringLiteral("cached")));
    const auto store = f.store();
    struct Seen {
        QString version;
        ZunoAICatalogOrigin origin;
        qsizetype localModels;
        bool syncing;
    };
    std::vector<Seen> seen;
    QObject::connect(store.get(), &ZunoAIModelCatalogStore::stateChanged, [&] {
        seen.push_back({ store->document().catalogVersion, store->meta().origin,
            store->discoveredLocalModels().size(), store->isSyncing() });
    });

    // The second argument turns on local discovery, which is what produces the fourth state.
    const QFuture<void> refresh = store->refresh(false, true);
    ASSERT_TRUE(finishes(refresh));
    // Five states in order: syncing begins, the cache is read, the remote catalog replaces it, the
    // local models arrive, syncing ends.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].syncing);
    EXPECT_EQ(seen[1].version, QStringLiteral("cached"));
    EXPECT_EQ(seen[1].origin, ZunoAICatalogOrigin::localCache);
    EXPECT_EQ(seen[2].version, QStringLiteral("synced"));
    EXPECT_EQ(seen[2].origin, ZunoAICatalogOrigin::remote);
    EXPECT_EQ(seen[3].localModels, 1);
    EXPECT_FALSE(seen[4].syncing);
    EXPECT_EQ(store->discoveredLocalModels().first().displayName, QStringLiteral("llama3.2:latest (Ollama)"));
}

TEST(ZunoAIModelCatalogStore, ARefreshWhileOneRunsReturnsAtOnceAndChangesNothing)
{
    StoreFixture f;
    // The 500 ms delay keeps the first refresh running while the second is made.
    f.server.route(
        "GET", "/models.json", Reply::text(200, catalogBody(QStringLiteral("slow"))).delayed(500ms));
    const auto store = f.store();
    const QFuture<void> first = store->refresh(false, false);
    ASSERT_TRUE(store->isSyncing());
    // Waits until the catalog request reaches the server, so the sync is truly in flight and not
    // just queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.server.requests().empty(); }, zunoTestMs(kWait)));

    QSignalSpy changes(store.get(), &ZunoAIModelCatalogStore::stateChanged);
    const ZunoAIModelCatalogDocument before = store->document();
    // A refresh made while another runs returns a future that is already finished, emits nothing
    // and leaves the document and the syncing flag as they were.
    const QFuture<void> second = store->refresh(true, true);
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store->document(), before);
    EXPECT_TRUE(store->isSyncing());

    ASSERT_TRUE(finishes(first));
    // The one request is the first refresh's catalog download; the first passed false for
    // discovery, so any probe here would have come from the second.
    EXPECT_EQ(f.server.requests().size(), 1u); // the second asked for no sync and no discovery
    EXPECT_EQ(store->document().catalogVersion, QStringLiteral("slow"));
    EXPECT_FALSE(store->isSyncing());
}

TEST(ZunoAIModelCatalogStore, DiscoveryReplacesTheLocalModelsAndItsAbsenceKeepsThem)
{
    StoreFixture f;
    const auto store = f.store();
    ASSERT_TRUE(finishes(store->refresh(false, true)));
    ASSERT_EQ(store->discoveredLocalModels().size(), 1);

    f.server.route("GET", "/api/tags", Reply::text(200, R"({"models": []})"));
    // A refresh without discovery leaves the local list alone, even though /api/tags now lists
    // nothing.
    ASSERT_TRUE(finishes(store->refresh(false, false)));
    EXPECT_EQ(store->discoveredLocalModels().size(), 1);

    // With both servers gone, the list empties.
    QString closed;
    {
        // A server made and destroyed inside this scope yields an address with no listener behind
        // it.
        ZunoFakeHttpServer stopped;
        closed = QString::fromLatin1(stopped.url(""));
    }
    const auto elsewhere
        = std::make_unique<ZunoAIModelCatalogStore>(f.registry, closed, closed + QStringLiteral("/v1"));
    // When both probes fail, this new store, sharing the same registry, reports no local models.
    ASSERT_TRUE(finishes(elsewhere->refresh(false, true)));
    EXPECT_TRUE(elsewhere->discoveredLocalModels().isEmpty());
}

TEST(ZunoAIModelCatalogStore, ItsEndStopsAHangingRequest)
{
    StoreFixture f;
    // hold() never answers, so the sync stays blocked on this request until something stops it.
    f.server.route("GET", "/models.json", Reply::hold());
    QFuture<void> refresh;
    {
        const auto store = f.store();
        refresh = store->refresh(true, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.server.requests().empty(); }, zunoTestMs(kWait)));
    }
    // The store's end stopped the hanging request and waited for its worker.
    EXPECT_TRUE(finishes(refresh));
    // The count falls back to 1 only once the store and its worker have released their shares of
    // the registry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.registry.use_count() == 1; }, zunoTestMs(kWait)));
}

namespace {

// A session whose answer arrives just as its caller is asked to stop: it answers only once stopped, and
// then only once the store's owner has gone on (or after a grace, when the owner waits for it), so a
// worker left running by its store writes after its owner.
class LateAnswerSession : public ZunoHttpSession {
public:
    // Marks entry, then blocks until a stop is requested: the predicate is always false, so only
    // the stop token ends the first wait. It then waits up to one second for ownerGone before
    // answering with catalog "late".
    ZunoHttpResponse send(const ZunoHttpRequest &, std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.wait(lock, stop, [] { return false; });
        m_changed.wait_for(lock, 1s, [this] { return m_ownerGone; });
        ZunoHttpResponse response;
        response.statusCode = 200;
        response.body = catalogBody(QStringLiteral("late"));
        return response;
    }
    bool entered()
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    void ownerGone()
    {
        std::lock_guard lock(m_mutex);
        m_ownerGone = true;
        m_changed.notify_all();
    }

private:
    // Guards both flags; condition_variable_any is needed because only it has a wait that takes a
    // stop_token.
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_entered = false;
    bool m_ownerGone = false;
};

} // namespace

TEST(ZunoAIModelCatalogStore, NothingIsWrittenAfterItsEnd)
{
    QTemporaryDir home;
    const QString cache = home.filePath(QStringLiteral("AI"));
    const auto session = std::make_shared<LateAnswerSession>();
    auto registry = std::make_shared<ZunoAIModelRegistry>(
        cache, QStringLiteral("http://127.0.0.1:9/models.json"), session);
    auto store = std::make_unique<ZunoAIModelCatalogStore>(
        registry, QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.1:9/v1"));
    // Sync only, no discovery; the future is dropped because the test watches the session and the
    // thread pool instead.
    store->refresh(true, false);
    ASSERT_TRUE(waitUntil([&] { return session->entered(); }, kWait, "the sync's request"));

    // Destroying the store requests the stop; if the destructor waits for its worker, the
    // session's one-second grace lets that wait end.
    store.reset();
    // What the owner does next: its folder goes.
    QDir(cache).removeRecursively();
    session->ownerGone();
    // The store's worker runs on the global pool, so waiting for the pool waits for the late
    // answer to be handled.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(zunoTestMs(kWait))) << "the sync to end";
    // The folder was removed after the store's end, so any file written by the late answer would
    // make it exist again.
    EXPECT_FALSE(QFileInfo::exists(cache))
        << "written after the store's end: " << QDir(cache).entryList(QDir::Files).join(u' ').toStdString();
}
