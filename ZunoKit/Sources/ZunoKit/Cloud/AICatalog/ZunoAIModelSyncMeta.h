#pragma once

#include "ZunoAICatalogOrigin.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The record of the catalog's last sync, stored beside the cached document. Times are ISO 8601 text
// in UTC with whole seconds and a "Z".
struct ZunoAIModelSyncMeta {
    std::optional<QString> etag;
    std::optional<QString> lastSyncedAt;
    // The last successful check (a not-modified answer or an accepted download).
    std::optional<QString> lastCheckedAt;
    QString sourceUrl;
    std::optional<QString> catalogVersion;
    ZunoAICatalogOrigin origin = ZunoAICatalogOrigin::bundled;

    // The largest record read: a few URLs and stamps, with room for long ones.
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    // Strict decoding within `maxBytes` (its count of values too); throws `ZunoDecodingError`
    // ("sourceUrl" and "origin" are required; a text the reader refused, in its words).
    static ZunoAIModelSyncMeta decode(const QByteArray &data, qsizetype maxBytes = kMaxBytes);
    // Pretty-printed with sorted keys, absent fields left out.
    QByteArray encodedPretty() const;

    friend bool operator==(const ZunoAIModelSyncMeta &, const ZunoAIModelSyncMeta &) = default;
};

void to_json(nlohmann::json &j, const ZunoAIModelSyncMeta &meta);
void from_json(const nlohmann::json &j, ZunoAIModelSyncMeta &meta);
