/*
 * Loads, caches and refreshes the AI model catalog and finds models on two local servers.
 * `loadCurrent` serves a document and sync record from memory, otherwise from the cache files
 * through `readFromDisk`, otherwise from the built-in resource. `syncIfNeeded` asks the remote
 * catalog, sending the stored etag, once the record's last check is stale; it writes what it
 * receives beside its record and `adopt`s it into memory. `discoverLocalModels` probes both
 * servers and matches each reported name against the current catalog. `m_mutex` guards the pair in
 * memory, and `m_syncTurn` lets only one sync run at a time.
 */
#include "ZunoAIModelRegistry.h"

#include "ZunoAtomicFile.h"
#include "ZunoBundle.h"
#include "ZunoDecodingError.h"
#include "ZunoFileGate.h"
#include "ZunoHttpError.h"
#include "ZunoHttpSession.h"
#include "ZunoJson.h"
#include "ZunoJsonReply.h"
#include "ZunoPaths.h"
#include "ZunoServiceURL.h"
#include "ZunoStrictJson.h"
#include "ZunoWebURL.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

Q_LOGGING_CATEGORY(lcCatalog, "com.quarnwell.zunokit.aicatalog", QtInfoMsg)

using nlohmann::json;

// Total time limits: 8 s for the remote catalog and 1.4 s for each local probe, so an absent
// server holds discovery up only briefly.
constexpr std::chrono::milliseconds kCatalogTimeout { 8000 };
constexpr std::chrono::milliseconds kProbeTimeout { 1400 };
// A local server's model list is a few KiB; anything on these ports may answer, so the cap is small.
constexpr std::int64_t kProbeMaxBodyBytes = 1024 * 1024;
// Caps the downloaded body. Decoding is given the same cap, so a reply that fits the transfer also
// fits the reader.
constexpr std::int64_t kCatalogMaxBodyBytes = 4 * 1024 * 1024;

QString defaultCacheDirectory()
{
    // The folder is only named here; `persist` creates it on the first write.
    return QDir(ZunoPaths::applicationSupport()).filePath(QStringLiteral("Quarnwell/AI"));
}

// A cache file larger than `cap` is not read (the catalog is a few hundred KiB).
std::optional<QByteArray> readCapped(const QString &path, qint64 cap)
{
    // A missing file, an unreadable one or one over the cap all give none, and the caller then
    // falls back.
    ZunoFileRead file = ZunoFileGate::read(path, cap);
    if (!file)
        return std::nullopt;
    return std::move(file.bytes);
}

// The record carries no etag and no stamps, so `isFresh` reports it stale and the next sync sends
// no If-None-Match.
ZunoAIModelSyncMeta freshMeta(
    const QString &sourceUrl, const QString &catalogVersion, ZunoAICatalogOrigin origin)
{
    ZunoAIModelSyncMeta meta;
    meta.sourceUrl = sourceUrl;
    meta.catalogVersion = catalogVersion;
    meta.origin = origin;
    return meta;
}

// Within max(ttl, 300) seconds of a check that is not in the future.
bool isFresh(const ZunoAIModelSyncMeta &meta, qint64 ttlSeconds)
{
    // A missing stamp, or one that does not parse, counts as stale, so a damaged record leads to a
    // check instead of blocking one.
    if (!meta.lastCheckedAt)
        return false;
    const QDateTime checked = ZunoJson::parseIsoDate(*meta.lastCheckedAt);
    if (!checked.isValid())
        return false;
    const qint64 elapsedMs = checked.msecsTo(QDateTime::currentDateTimeUtc());
    // A stamp from a clock that was once set ahead must not block every check until that date.
    if (elapsedMs < 0)
        return false;
    // For example, a ttl of 21600 checked 3 hours ago gives 10800 < 21600, which is fresh. A ttl
    // of 60 checked 4 minutes ago is raised to the minimum, giving 240 < 300, also fresh.
    const double limitSeconds
        = static_cast<double>(std::max(ttlSeconds, ZunoAIModelRegistry::kMinimumTTLSeconds));
    return static_cast<double>(elapsedMs) / 1000.0 < limitSeconds;
}

// The parsed JSON answer of a local server, or null when there is none (no URL, failure, not 2xx,
// not JSON). Each probe is a plain GET with a short total limit and no extra headers.
json probe(ZunoHttpSession &session, const QString &base, const QString &path, std::stop_token stop)
{
    // Slashes at the base's edges are stripped first, so a trailing slash on the base does not
    // double the one `path` starts with.
    const std::optional<QUrl> url = ZunoWebURL::parse(ZunoServiceURL::withoutEdgeSlashes(base) + path);
    if (!url)
        return nullptr;
    ZunoHttpRequest request;
    request.url = *url;
    request.timeout = kProbeTimeout;
    request.maxBodyBytes = kProbeMaxBodyBytes;
    try {
        ZunoJsonReply::Answer answer = ZunoJsonReply::send(session, request, stop);
        // A reply stopped at the body cap skips the status test and goes on to the reading. Any
        // other non-2xx status gives null at once.
        if (!answer.stoppedAtCap() && (answer.response.statusCode < 200 || answer.response.statusCode > 299))
            return nullptr;
        if (answer.reading)
            return std::move(answer.reading.value);
        qCDebug(lcCatalog).noquote() << "local model probe" << url->toString()
                                     << "answered no JSON:" << ZunoJsonReply::refusalWords(answer.reading);
    } catch (const ZunoHttpError &error) {
        // Logged only at debug level; a failed probe never fails discovery, it just contributes
        // nothing.
        qCDebug(lcCatalog) << "local model probe" << url->toString() << "failed:" << error.what();
    }
    return nullptr;
}

// The elements of `answer[member]` when it is an array of objects only; otherwise none at all.
std::vector<const json *> objectsIn(const json &answer, const char *member)
{
    if (!answer.is_object())
        return {};
    const auto list = answer.find(member);
    if (list == answer.end() || !list->is_array())
        return {};
    std::vector<const json *> objects;
    for (const json &element : *list) {
        // One non-object element discards the whole list, not just that element.
        if (!element.is_object())
            return {};
        objects.push_back(&element);
    }
    return objects;
}

// A non-empty string member, or none.
std::optional<QString> nameIn(const json &object, const char *member)
{
    const auto value = object.find(member);
    if (value == object.end() || !value->is_string() || value->get_ref<const std::string &>().empty())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// "size" when it is a whole number within 64 bits.
std::optional<qint64> sizeIn(const json &object)
{
    const auto value = object.find("size");
    if (value == object.end())
        return std::nullopt;
    try {
        // Any decoding error only leaves the size out; the model is still listed.
        return ZunoStrictJson::integer(*value, "size");
    } catch (const ZunoDecodingError &) {
        return std::nullopt;
    }
}

ZunoAIDiscoveredLocalModel discovered(const ZunoAIModelCatalogDocument &catalog, const QString &providerId,
    const QString &name, const QString &serverLabel)
{
    ZunoAIDiscoveredLocalModel model;
    // For example, provider "ollama" and name "base:7b" give the id "ollama/base:7b".
    model.id = providerId + QLatin1Char('/') + name;
    model.providerId = providerId;
    model.apiModelId = name;
    // The prefixed id is tried first, then the bare name, and the first match supplies the display
    // name.
    model.catalogMatch = catalog.model(model.id);
    if (!model.catalogMatch)
        model.catalogMatch = catalog.model(name);
    // An unmatched model shows its raw name followed by `serverLabel`, so entries from the two
    // servers stay apart.
    model.displayName = model.catalogMatch ? model.catalogMatch->displayName : name + serverLabel;
    return model;
}

} // namespace

// An empty optional or a null session selects the default: the application support folder or the
// shared HTTP session.
ZunoAIModelRegistry::ZunoAIModelRegistry(const std::optional<QString> &cacheDirectory,
    const std::optional<QString> &remoteURLOverride, std::shared_ptr<ZunoHttpSession> session)
    : m_cacheDirectory(cacheDirectory ? *cacheDirectory : defaultCacheDirectory())
    , m_remoteURLOverride(remoteURLOverride)
    , m_session(session ? std::move(session) : ZunoHttpSession::shared())
{
}

ZunoAIModelRegistry::~ZunoAIModelRegistry() = default;

std::shared_ptr<ZunoAIModelRegistry> ZunoAIModelRegistry::shared()
{
    // One registry for the process, with the default folder, catalog URL and session, built on the
    // first call.
    static const std::shared_ptr<ZunoAIModelRegistry> registry = std::make_shared<ZunoAIModelRegistry>();
    return registry;
}

QString ZunoAIModelRegistry::modelsFilePath() const
{
    return QDir(m_cacheDirectory).filePath(QString::fromLatin1(kModelsFileName));
}

QString ZunoAIModelRegistry::metaFilePath() const
{
    return QDir(m_cacheDirectory).filePath(QString::fromLatin1(kMetaFileName));
}

// Passes the override, the environment variable name, the defaults key and the built-in address to
// ZunoServiceURL::resolve, which picks among them with white space trimmed.
QString ZunoAIModelRegistry::resolvedCatalogURL(const std::optional<QString> &override)
{
    return ZunoServiceURL::resolve(override, kCatalogURLEnvironmentVariable,
        QString::fromLatin1(kCatalogURLDefaultsKey), QString::fromLatin1(kDefaultCatalogURL),
        ZunoServiceURL::Trimming::whiteSpace);
}

ZunoAIModelCatalogDocument ZunoAIModelRegistry::loadBundledFallback()
{
    // The built-in catalog is a resource file, decoded here with the default cap.
    const QString path = ZunoBundle::main().resourcePath(QStringLiteral("ai-models-default.json"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                return ZunoAIModelCatalogDocument::decode(file.readAll());
            } catch (const ZunoDecodingError &error) {
                qCWarning(lcCatalog) << "the built-in model catalog does not decode:" << error.what();
            }
        } else {
            qCWarning(lcCatalog) << "the built-in model catalog cannot be read:" << file.errorString();
        }
    } else {
        qCWarning(lcCatalog) << "the built-in model catalog is missing";
    }
    // Every failure above ends in an empty document stamped now, with a 21600 s TTL and catalog
    // version "fallback".
    ZunoAIModelCatalogDocument empty;
    empty.schemaVersion = 1;
    empty.catalogVersion = QStringLiteral("fallback");
    empty.updatedAt = ZunoJson::isoDateString(QDateTime::currentDateTimeUtc());
    empty.ttlSeconds = 21600;
    empty.source = QString::fromLatin1(kDefaultCatalogURL);
    return empty;
}

std::pair<ZunoAIModelCatalogDocument, ZunoAIModelSyncMeta> ZunoAIModelRegistry::readFromDisk() const
{
    // The record is read first but used only if the cached document decodes and has models.
    std::optional<ZunoAIModelSyncMeta> storedMeta;
    if (const std::optional<QByteArray> bytes = readCapped(metaFilePath(), ZunoAIModelSyncMeta::kMaxBytes)) {
        try {
            storedMeta = ZunoAIModelSyncMeta::decode(*bytes);
        } catch (const ZunoDecodingError &) {
            // An unreadable record counts as none.
        }
    }
    const QString sourceUrl = resolvedCatalogURL(m_remoteURLOverride);
    if (const std::optional<QByteArray> bytes
        = readCapped(modelsFilePath(), ZunoAIModelCatalogDocument::kMaxBytes)) {
        try {
            ZunoAIModelCatalogDocument cached
                = ZunoAIModelCatalogDocument::decode(*bytes, ZunoAIModelCatalogDocument::kMaxBytes);
            // An empty model list counts as no cache and falls through to the built-in copy.
            if (!cached.models.isEmpty()) {
                // A cached document without a readable record gets a new `localCache` record with
                // no stamps, so the next sync checks at once.
                ZunoAIModelSyncMeta meta = storedMeta
                    ? *storedMeta
                    : freshMeta(sourceUrl, cached.catalogVersion, ZunoAICatalogOrigin::localCache);
                return { std::move(cached), std::move(meta) };
            }
        } catch (const ZunoDecodingError &error) {
            qCWarning(lcCatalog) << "the cached model catalog does not decode:" << error.what();
        }
    }
    // The built-in copy; a stored record belongs to another document, so its etag is not used.
    ZunoAIModelCatalogDocument bundled = loadBundledFallback();
    ZunoAIModelSyncMeta meta = freshMeta(sourceUrl, bundled.catalogVersion, ZunoAICatalogOrigin::bundled);
    return { std::move(bundled), std::move(meta) };
}

std::pair<ZunoAIModelCatalogDocument, ZunoAIModelSyncMeta> ZunoAIModelRegistry::loadCurrent()
{
    {
        // Fast path under the lock. The disk read below runs outside the lock, so other callers
        // are not held up by file reads.
        std::lock_guard lock(m_mutex);
        if (m_inMemoryDocument && m_inMemoryMeta)
            return { *m_inMemoryDocument, *m_inMemoryMeta };
    }
    auto loaded = readFromDisk();
    std::lock_guard lock(m_mutex);
    // Another caller may have loaded or synced while the files were read: the pair in memory wins.
    if (m_inMemoryDocument && m_inMemoryMeta)
        return { *m_inMemoryDocument, *m_inMemoryMeta };
    // Only the first load to finish is kept. Callers always receive copies, never the stored pair
    // itself.
    m_inMemoryDocument = loaded.first;
    m_inMemoryMeta = loaded.second;
    return loaded;
}

void ZunoAIModelRegistry::adopt(const ZunoAIModelCatalogDocument &document, const ZunoAIModelSyncMeta &meta)
{
    std::lock_guard lock(m_mutex);
    m_inMemoryDocument = document;
    m_inMemoryMeta = meta;
}

bool ZunoAIModelRegistry::persist(const QString &fileName, const QByteArray &bytes) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_cacheDirectory)) {
        qCWarning(lcCatalog) << "cannot create the model catalog folder" << m_cacheDirectory;
        return false;
    }
    const QString path = QDir(m_cacheDirectory).filePath(fileName);
    ZunoWords failure;
    if (!ZunoAtomicFile::write(path, bytes, &failure)) {
        qCWarning(lcCatalog) << "cannot write" << path << ":" << failure.english();
        return false;
    }
    return true;
}

ZunoAIModelRegistry::SyncResult ZunoAIModelRegistry::syncIfNeeded(bool force, std::stop_token stop)
{
    // Held for the whole sync, network round trip included, so two syncs never send at once or
    // interleave their file writes. `loadCurrent` and `adopt` take the separate `m_mutex`.
    std::unique_lock turn(m_syncTurn);
    auto [document, meta] = loadCurrent();
    const QString catalogURL = resolvedCatalogURL(m_remoteURLOverride);

    // Without `force`, a fresh record returns the current pair untouched and marked unchanged.
    if (!force && isFresh(meta, document.ttlSeconds))
        return { std::move(document), std::move(meta), false };
    const std::optional<QUrl> url = ZunoWebURL::parse(catalogURL);
    // A catalog URL that does not parse is not an error; the current pair comes back unchanged.
    if (!url)
        return { std::move(document), std::move(meta), false };

    ZunoHttpRequest request;
    request.url = *url;
    request.timeout = kCatalogTimeout;
    request.maxBodyBytes = kCatalogMaxBodyBytes;
    request.setHeader("Accept", "application/json");
    request.setHeader("User-Agent", "ZunoKit-AICatalog/1.0");
    // A forced sync leaves the etag out, so the server cannot answer 304.
    if (!force && meta.etag && !meta.etag->isEmpty())
        request.setHeader("If-None-Match", meta.etag->toUtf8());

    // One stamp, taken before sending, serves as both the check time and the sync time.
    const QString stamp = ZunoJson::isoDateString(QDateTime::currentDateTimeUtc());
    ZunoHttpResponse response;
    try {
        response = m_session->send(request, stop);
    } catch (const ZunoHttpError &error) {
        qCInfo(lcCatalog) << "model catalog check failed:" << error.what();
        return { std::move(document), std::move(meta), false };
    }

    // A 304 means the cached document stands. Only the check stamp and the source URL change, and
    // the record is written and adopted so that freshness counts from now.
    if (response.statusCode == 304) {
        ZunoAIModelSyncMeta checked = meta;
        checked.lastCheckedAt = stamp;
        checked.sourceUrl = catalogURL;
        persist(QString::fromLatin1(kMetaFileName), checked.encodedPretty());
        adopt(document, checked);
        return { std::move(document), std::move(checked), false };
    }
    // Any other status outside 2xx leaves the record untouched, so the next call checks again.
    if (response.statusCode < 200 || response.statusCode > 299) {
        qCInfo(lcCatalog) << "model catalog check answered" << response.statusCode;
        return { std::move(document), std::move(meta), false };
    }

    ZunoAIModelCatalogDocument downloaded;
    try {
        // The body is decoded before anything is written, so a download that fails to decode never
        // replaces the cache.
        downloaded = ZunoAIModelCatalogDocument::decode(response.body, kCatalogMaxBodyBytes);
    } catch (const ZunoDecodingError &error) {
        qCWarning(lcCatalog) << "the downloaded model catalog does not decode:" << error.what();
        return { std::move(document), std::move(meta), false };
    }
    // An empty model list is handled like a failed download: the current pair comes back
    // unchanged.
    if (downloaded.models.isEmpty())
        return { std::move(document), std::move(meta), false };

    ZunoAIModelSyncMeta synced;
    const QByteArray etag = response.headers.value("ETag");
    // A reply without an ETag header keeps the previous etag.
    synced.etag
        = response.headers.contains("ETag") ? std::optional<QString>(QString::fromUtf8(etag)) : meta.etag;
    synced.lastSyncedAt = stamp;
    synced.lastCheckedAt = stamp;
    synced.sourceUrl = catalogURL;
    synced.catalogVersion = downloaded.catalogVersion;
    synced.origin = ZunoAICatalogOrigin::remote;

    // The record goes only beside the document it describes: a new etag next to the old document would
    // get a 304 for ever after.
    if (persist(QString::fromLatin1(kModelsFileName), response.body))
        persist(QString::fromLatin1(kMetaFileName), synced.encodedPretty());
    // Memory takes the new pair even when the files could not be written.
    adopt(downloaded, synced);
    return { std::move(downloaded), std::move(synced), true };
}

QList<ZunoAIDiscoveredLocalModel> ZunoAIModelRegistry::discoverLocalModels(
    const QString &ollamaBaseURL, const QString &lmStudioBaseURL, std::stop_token stop)
{
    // Matching uses the pair in memory, loading it from disk on the first call.
    const ZunoAIModelCatalogDocument catalog = loadCurrent().first;
    QList<ZunoAIDiscoveredLocalModel> models;

    // The first server lists its models under "models", each with a "name" and an optional "size".
    const json ollama = probe(*m_session, ollamaBaseURL, QStringLiteral("/api/tags"), stop);
    for (const json *element : objectsIn(ollama, "models")) {
        const std::optional<QString> name = nameIn(*element, "name");
        if (!name)
            continue;
        ZunoAIDiscoveredLocalModel model
            = discovered(catalog, QStringLiteral("ollama"), *name, QStringLiteral(" (Ollama)"));
        model.sizeBytes = sizeIn(*element);
        models.append(std::move(model));
    }

    // The second server lists its models under "data", keyed by "id", with no size.
    const json lmStudio = probe(*m_session, lmStudioBaseURL, QStringLiteral("/models"), stop);
    for (const json *element : objectsIn(lmStudio, "data")) {
        if (const std::optional<QString> id = nameIn(*element, "id"))
            models.append(
                discovered(catalog, QStringLiteral("lmstudio"), *id, QStringLiteral(" (LM Studio)")));
    }
    // Models keep the servers' own order, first server first. A server that is down adds nothing.
    return models;
}
