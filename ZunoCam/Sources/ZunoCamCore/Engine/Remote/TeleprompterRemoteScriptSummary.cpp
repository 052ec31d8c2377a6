/*
 * Converts one script summary to and from JSON and counts every encoding in a process-wide atomic
 * that encodings() reads. fromJson gives none for a non-object, or when any of the three keys is
 * not returned by the TeleprompterRemoteJson helpers.
 */
#include "TeleprompterRemoteScriptSummary.h"

#include "TeleprompterRemoteJson.h"

#include <atomic>

namespace {

std::atomic<quint64> encodedSummaries { 0 };

} // namespace

quint64 TeleprompterRemoteScriptSummary::encodings()
{
    return encodedSummaries.load(std::memory_order_relaxed);
}

nlohmann::json TeleprompterRemoteScriptSummary::toJson() const
{
    // Counted before encoding, with relaxed order: only the total is read, and nothing else is
    // synchronised through it.
    encodedSummaries.fetch_add(1, std::memory_order_relaxed);
    return nlohmann::json { { "id", id.toStdString() }, { "title", title.toStdString() },
        { "wordCount", wordCount } };
}

std::optional<TeleprompterRemoteScriptSummary> TeleprompterRemoteScriptSummary::fromJson(
    const nlohmann::json &json)
{
    using namespace TeleprompterRemoteJson;
    if (!json.is_object())
        return std::nullopt;
    const auto id = requiredString(json, "id");
    const auto title = requiredString(json, "title");
    const auto wordCount = requiredInteger(json, "wordCount");
    if (!id || !title || !wordCount)
        return std::nullopt;
    return TeleprompterRemoteScriptSummary { *id, *title, *wordCount };
}
