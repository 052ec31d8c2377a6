/*
 * Tests of how ZunoAIModelRegistry loads: which document and sync record loadCurrent returns from
 * the cache folder's models.json and sync-meta.json, where the default folder lies, how a refused
 * cache file is reported, that a registry reads its files once, and how the catalog URL is
 * resolved. Each case writes its files into a fresh temporary directory and builds a new registry
 * on it, because a registry keeps what it first read. URL resolution is checked by stepping
 * through an explicit value, an environment variable, a stored default and the built-in address.
 */
#include "ZunoAIModelRegistry.h"
#include "ZunoAIRegistryTestSupport.h"
#include "ZunoDefaults.h"
#include "ZunoMessageCapture.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Passed as the explicit catalog URL, so each expected sync record names this address as its
// source.
const QString kOverride = QStringLiteral("https://override.test/models.json");

} // namespace

TEST(ZunoAIModelRegistryLoad, WithoutCacheGivesTheBuiltInCatalogAsBundledAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("AI"));
    // The surrounding space and newline are trimmed: the record's sourceUrl is kOverride exactly.
    ZunoAIModelRegistry registry(folder, QStringLiteral(" ") + kOverride + QStringLiteral("\n"));
    const auto [document, meta] = registry.loadCurrent();

    EXPECT_EQ(document, ZunoAIModelRegistry::loadBundledFallback());
    EXPECT_EQ(document.catalogVersion, QStringLiteral("builtin-1"));
    ZunoAIModelSyncMeta expected;
    expected.sourceUrl = kOverride;
    expected.catalogVersion = QStringLiteral("builtin-1");
    expected.origin = ZunoAICatalogOrigin::bundled;
    EXPECT_EQ(meta, expected);
    // Loading only reads: a missing cache folder is not created.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(ZunoAIModelRegistryLoad, DefaultFolderIsQuarnwellAIUnderTheDataHome)
{
    ZunoTestHome home;
    ZunoAIModelRegistry registry;
    EXPECT_EQ(registry.cacheDirectory(), home.filePath(QStringLiteral(".local/share/Quarnwell/AI")));
    EXPECT_EQ(registry.modelsFilePath(), registry.cacheDirectory() + QStringLiteral("/models.json"));
    EXPECT_EQ(registry.metaFilePath(), registry.cacheDirectory() + QStringLiteral("/sync-meta.json"));
}

TEST(ZunoAIModelRegistryLoad, CacheAndRecordDecideDocumentAndOrigin)
{
    // A remote record with etag "v7" for catalog "cached-7"; it survives only in the first case,
    // where the cache holds that catalog and the record reads back whole.
    const ZunoAIModelSyncMeta stored
        = remoteMeta(QStringLiteral("\"v7\""), QDateTime::currentDateTimeUtc(), QStringLiteral("cached-7"));
    // A catalog that parses but lists no models; the loader treats it like a missing cache.
    nlohmann::json emptyModels = nlohmann::json::parse(catalogBody(QStringLiteral("empty")).toStdString());
    emptyModels["models"] = nlohmann::json::array();
    QByteArray oversized = catalogBody(QStringLiteral("huge"));
    // A valid catalog followed by 16 MiB of spaces, so the file passes the 16 MiB cap by the
    // catalog's own length and is refused for size alone.
    oversized.append(QByteArray(16 * 1024 * 1024, ' '));

    struct Case {
        const char *name;
        std::optional<QByteArray> models;
        std::optional<QByteArray> meta;
        const char *expectedVersion;
        ZunoAICatalogOrigin expectedOrigin;
        bool keepsStoredMeta;
    };
    // A record that names no catalog version and an etag, like the third case's, is not kept: the
    // cache still loads, but as localCache with a fresh record.
    const std::vector<Case> cases = {
        { "cache and record", catalogBody(QStringLiteral("cached-7")), stored.encodedPretty(), "cached-7",
            ZunoAICatalogOrigin::remote, true },
        { "cache without record", catalogBody(QStringLiteral("cached-7")), std::nullopt, "cached-7",
            ZunoAICatalogOrigin::localCache, false },
        { "cache with an unreadable record", catalogBody(QStringLiteral("cached-7")),
            QByteArray("{\"sourceUrl\": \"x\", \"origin\": \"LocalCache\"}"), "cached-7",
            ZunoAICatalogOrigin::localCache, false },
        { "cache without models, record dropped", QByteArray::fromStdString(emptyModels.dump()),
            stored.encodedPretty(), "builtin-1", ZunoAICatalogOrigin::bundled, false },
        { "malformed cache", QByteArray("{\"schemaVersion\": 1"), stored.encodedPretty(), "builtin-1",
            ZunoAICatalogOrigin::bundled, false },
        { "cache over 16 MiB", oversized, stored.encodedPretty(), "builtin-1", ZunoAICatalogOrigin::bundled,
            false },
        { "record without cache", std::nullopt, stored.encodedPretty(), "builtin-1",
            ZunoAICatalogOrigin::bundled, false },
    };
    for (const Case &c : cases) {
        // A fresh directory per case, since a registry reads its files only once.
        QTemporaryDir dir;
        if (c.models)
            writeFile(dir.filePath(QStringLiteral("models.json")), *c.models);
        if (c.meta)
            writeFile(dir.filePath(QStringLiteral("sync-meta.json")), *c.meta);
        ZunoAIModelRegistry registry(dir.path(), kOverride);
        const auto [document, meta] = registry.loadCurrent();

        EXPECT_EQ(document.catalogVersion, QString::fromLatin1(c.expectedVersion)) << c.name;
        EXPECT_EQ(meta.origin, c.expectedOrigin) << c.name;
        if (c.keepsStoredMeta) {
            EXPECT_EQ(meta, stored) << c.name;
        } else {
            // A fresh record: no etag, no times, so the next sync contacts the server.
            ZunoAIModelSyncMeta fresh;
            fresh.sourceUrl = kOverride;
            fresh.catalogVersion = QString::fromLatin1(c.expectedVersion);
            fresh.origin = c.expectedOrigin;
            EXPECT_EQ(meta, fresh) << c.name;
        }
    }
}

// A cached catalog the reader refuses is named in the reader's words (a count of values is no
// malformed JSON); the sync record is read within its own cap of 1 MiB, so its count of values follows
// that cap (131,072), not the catalog's.
TEST(ZunoAIModelRegistryLoad, RefusedCacheFilesAreToldInTheReadersWordsAtTheirOwnCaps)
{
    const ZunoAIModelSyncMeta stored
        = remoteMeta(QStringLiteral("\"v7\""), QDateTime::currentDateTimeUtc(), QStringLiteral("cached-7"));
    // Prepends an array of count zeros to a JSON object: with count 3 and {"a":1} it yields
    // {"pad":[0,0,0],"a":1}.
    const auto withValues = [](const QByteArray &object, int count) {
        QByteArray padded = "{\"pad\":[0";
        for (int value = 1; value < count; ++value)
            padded += ",0";
        return padded + "]," + object.mid(1);
    };
    const QByteArray catalog = catalogBody(QStringLiteral("cached-7"));
    const struct {
        const char *name;
        QByteArray models;
        QByteArray meta;
        const char *told; // after "the cached model catalog does not decode: "; none when it decodes
        bool keepsStoredMeta;
    } rows[] = {
        { "a catalog of 500,001 values", withValues(catalog, 500'001), stored.encodedPretty(),
            "the JSON holds more than 500000 values", false },
        { "a catalog 200 levels deep",
            "{\"deep\":" + QByteArray(200, '[') + QByteArray(200, ']') + "," + catalog.mid(1),
            stored.encodedPretty(), "the JSON nests deeper than 128 levels", false },
        { "a catalog with text after it", catalog + " and more", stored.encodedPretty(),
            "the JSON is not one well-formed JSON value", false },
        { "a record of 200,000 values", catalog, withValues(stored.encodedPretty(), 200'000), nullptr,
            false },
        { "a record of 100,000 values", catalog, withValues(stored.encodedPretty(), 100'000), nullptr, true },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("models.json")), row.models);
        writeFile(dir.filePath(QStringLiteral("sync-meta.json")), row.meta);
        ZunoAIModelRegistry registry(dir.path(), kOverride);
        // Installed before loadCurrent, so warnings raised while loading are caught.
        const ZunoMessageCapture capture;
        const auto [document, meta] = registry.loadCurrent();
        const QStringList told
            = capture.messages(QtWarningMsg).filter(QStringLiteral("cached model catalog"));
        if (row.told) {
            EXPECT_EQ(document.catalogVersion, QStringLiteral("builtin-1"));
            EXPECT_EQ(told.size(), 1) << capture.messages(QtWarningMsg).join(u'\n').toStdString();
            // Guards front(), which an empty list may not be asked for.
            if (told.size() == 1) {
                EXPECT_TRUE(
                    told.front().endsWith(QStringLiteral("does not decode: ") + QString::fromUtf8(row.told)))
                    << told.front().toStdString();
            }
        } else {
            EXPECT_EQ(document.catalogVersion, QStringLiteral("cached-7"));
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            EXPECT_EQ(meta == stored, row.keepsStoredMeta);
        }
    }
}

TEST(ZunoAIModelRegistryLoad, FilesAreReadOnce)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("models.json")), catalogBody(QStringLiteral("first")));
    ZunoAIModelRegistry registry(dir.path(), kOverride);
    const auto first = registry.loadCurrent();
    writeFile(dir.filePath(QStringLiteral("models.json")), catalogBody(QStringLiteral("second")));
    // The same registry returns its first result although models.json now says "second".
    EXPECT_EQ(registry.loadCurrent(), first);
    // A new registry on the same folder reads the rewritten file.
    EXPECT_EQ(ZunoAIModelRegistry(dir.path(), kOverride).loadCurrent().first.catalogVersion,
        QStringLiteral("second"));
}

// Resolution order: a non-blank explicit value, then the environment variable, then the stored
// default, then the built-in address. Each candidate is trimmed, a blank one is skipped, and
// trailing slashes are kept.
TEST(ZunoAIModelRegistryLoad, CatalogURLFallsThroughBlankCandidatesAndKeepsSlashes)
{
    ZunoTestHome home;
    // An empty environment variable, so the machine's own setting cannot decide the results below.
    ZunoScopedEnvironment environment(ZunoAIModelRegistry::kCatalogURLEnvironmentVariable, QByteArray());
    const QString builtIn = QString::fromLatin1(ZunoAIModelRegistry::kDefaultCatalogURL);
    EXPECT_EQ(builtIn, QStringLiteral("https://quarnwell.com/api/v1/ai/models.json"));
    EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(std::nullopt), builtIn);
    EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral("   ")), builtIn);
    EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral(" https://o.test/c/ \n")),
        QStringLiteral("https://o.test/c/"));

    ASSERT_TRUE(
        ZunoDefaults::standard().setValue(QString::fromLatin1(ZunoAIModelRegistry::kCatalogURLDefaultsKey),
            QStringLiteral("\thttps://defaults.test/models.json/")));
    // A blank explicit value falls through to the stored default, its leading tab trimmed and
    // trailing slash kept.
    EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral("  ")),
        QStringLiteral("https://defaults.test/models.json/"));
    {
        ZunoScopedEnvironment fromEnvironment(
            ZunoAIModelRegistry::kCatalogURLEnvironmentVariable, " https://env.test/models.json ");
        EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral(" \n ")),
            QStringLiteral("https://env.test/models.json"));
        // A non-blank explicit value wins over the environment.
        EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral("https://o.test")),
            QStringLiteral("https://o.test"));
    }
    {
        ZunoScopedEnvironment blankEnvironment(ZunoAIModelRegistry::kCatalogURLEnvironmentVariable, " \t");
        // An environment value of only whitespace is skipped, so the stored default answers.
        EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(std::nullopt),
            QStringLiteral("https://defaults.test/models.json/"));
    }
    ASSERT_TRUE(ZunoDefaults::standard().setValue(
        QString::fromLatin1(ZunoAIModelRegistry::kCatalogURLDefaultsKey), QStringLiteral("  ")));
    // With every candidate blank, the built-in address remains.
    EXPECT_EQ(ZunoAIModelRegistry::resolvedCatalogURL(QStringLiteral(" ")), builtIn);
}
