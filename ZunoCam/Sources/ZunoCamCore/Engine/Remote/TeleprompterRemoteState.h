#pragma once

#include "TeleprompterRemoteScripts.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// What the remote page shows of the teleprompter: served by GET /api/state and carried inside
// command acknowledgements. Its script list is shared by the states made from one version of it,
// and so are the list's encoded bytes.
struct TeleprompterRemoteState {
    bool isPlaying = false;
    bool isVisible = false;
    qint64 wpm = 0;
    qint64 fontSize = 0;
    double progress = 0;
    std::optional<QString> activeScriptId;
    QString activeScriptTitle;
    TeleprompterRemoteScripts scripts;

    TeleprompterRemoteState() = default;
    // Clamps progress to 0...1 (NaN passes through; the encoder serves it as 0).
    TeleprompterRemoteState(bool isPlaying, bool isVisible, qint64 wpm, qint64 fontSize, double progress,
        std::optional<QString> activeScriptId, QString activeScriptTitle, TeleprompterRemoteScripts scripts);

    // The state a server without a state source serves.
    static TeleprompterRemoteState fallback();

    // Keys are the field names; activeScriptId is left out when absent. A progress that is not
    // finite is written as 0.
    nlohmann::json toJson() const;
    // toJson()'s compact dump, byte for byte, in three parts: the fields before the script list, the
    // list's bytes (shared by every state of the same list, encoded once) and the fields after it.
    struct Encoded {
        QByteArray before;
        QByteArray scripts;
        QByteArray after;

        QByteArray joined() const { return before + scripts + after; }
    };
    // Only the few fields around the list are encoded. None when the state cannot be written as JSON.
    std::optional<Encoded> encoded() const;
    // How many states toJson and encoded have encoded in this process, from every thread: a count
    // that lets a check see where and how often a state is encoded.
    static quint64 encodings();
    // Strict: every key but activeScriptId required, with its JSON type; progress stored as received.
    static std::optional<TeleprompterRemoteState> fromJson(const nlohmann::json &json);

    friend bool operator==(const TeleprompterRemoteState &, const TeleprompterRemoteState &) = default;
};
