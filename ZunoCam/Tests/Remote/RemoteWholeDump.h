#pragma once

// The remote's answers as a whole dump of one JSON tree writes them, field by field and script by
// script: the bytes the phone got before the script list's encoding was shared, to hold the shared
// encoding to.

#include "TeleprompterHTTPResponse.h"
#include "TeleprompterRemoteCommand.h"
#include "TeleprompterRemoteState.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

inline nlohmann::json wholeStateTree(const TeleprompterRemoteState &state)
{
    nlohmann::json list = nlohmann::json::array();
    for (const TeleprompterRemoteScriptSummary &script : state.scripts.summaries())
        list.push_back({ { "id", script.id.toStdString() }, { "title", script.title.toStdString() },
            { "wordCount", script.wordCount } });
    nlohmann::json json {
        { "isPlaying", state.isPlaying },
        { "isVisible", state.isVisible },
        { "wpm", state.wpm },
        { "fontSize", state.fontSize },
        { "progress", std::isfinite(state.progress) ? state.progress : 0.0 },
        { "activeScriptTitle", state.activeScriptTitle.toStdString() },
        { "scripts", std::move(list) },
    };
    if (state.activeScriptId)
        json["activeScriptId"] = state.activeScriptId->toStdString();
    return json;
}

inline QByteArray wholeDump(const nlohmann::json &json, const char *fallback)
{
    try {
        return QByteArray::fromStdString(json.dump());
    } catch (const nlohmann::json::exception &) {
        return QByteArray(fallback);
    }
}

inline QByteArray wholeStateDump(const TeleprompterRemoteState &state)
{
    return wholeDump(wholeStateTree(state), "{}");
}

inline QByteArray wholeAckDump(
    const TeleprompterRemoteCommand &command, const std::optional<TeleprompterRemoteState> &state)
{
    nlohmann::json json { { "ok", true }, { "command", command.wireName().toStdString() } };
    if (state)
        json["state"] = wholeStateTree(*state);
    return wholeDump(json, R"({"ok":true})");
}

// The whole answer on the wire for a JSON `body` of 200 OK.
inline QByteArray wholeWire(const QByteArray &body)
{
    return TeleprompterHTTPResponse { 200, QStringLiteral("OK"),
        QStringLiteral("application/json; charset=utf-8"), body }
        .serialized();
}
