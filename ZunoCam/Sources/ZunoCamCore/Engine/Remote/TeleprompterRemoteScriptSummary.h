#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One entry of the script list the remote page shows.
struct TeleprompterRemoteScriptSummary {
    QString id;
    QString title;
    qint64 wordCount = 0;

    nlohmann::json toJson() const;
    // How many summaries toJson has encoded in this process, from every thread: what an answer
    // carrying thousands of scripts costs, counted where it is spent.
    static quint64 encodings();
    // Strict: all three keys required with their JSON types; none otherwise.
    static std::optional<TeleprompterRemoteScriptSummary> fromJson(const nlohmann::json &json);

    friend bool operator==(const TeleprompterRemoteScriptSummary &, const TeleprompterRemoteScriptSummary &)
        = default;
};
