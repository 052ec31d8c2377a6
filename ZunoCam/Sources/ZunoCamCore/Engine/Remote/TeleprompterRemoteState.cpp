/*
 * Turns the remote page's teleprompter state into JSON and back. toJson builds a nlohmann object,
 * and encoded writes the same compact bytes by hand in three pieces, so the script list's bytes,
 * already encoded once by the scripts value, are reused rather than rebuilt for each state.
 * fromJson checks every field before building a state. Both encoders add to one process-wide
 * counter, which encodings reads.
 */
#include "TeleprompterRemoteState.h"

#include "TeleprompterRemoteJson.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <utility>

namespace {

// Relaxed ordering is enough because this is only a tally; no other data is published through it.
std::atomic<quint64> encodedStates { 0 };

// JSON has no NaN; a page showing 0% is better than an empty document.
double servedProgress(double progress)
{
    // NaN and both infinities fail isfinite, so each is served as 0.
    return std::isfinite(progress) ? progress : 0.0;
}

// One value as nlohmann writes it inside a compact dump.
template <typename Value> void appendValue(QByteArray &out, Value &&value)
{
    // A default dump has no indentation, so the piece matches what a compact dump of the whole
    // object would hold; dump throws on a string that is not valid UTF-8, which encoded catches.
    out += QByteArray::fromStdString(nlohmann::json(std::forward<Value>(value)).dump());
}

} // namespace

// Progress -0.2 becomes 0 and 1.5 becomes 1, while 0.4 stays; NaN makes both comparisons false and
// is kept.
TeleprompterRemoteState::TeleprompterRemoteState(bool isPlaying, bool isVisible, qint64 wpm, qint64 fontSize,
    double progress, std::optional<QString> activeScriptId, QString activeScriptTitle,
    TeleprompterRemoteScripts scripts)
    : isPlaying(isPlaying)
    , isVisible(isVisible)
    , wpm(wpm)
    , fontSize(fontSize)
    , progress(progress <= 0 ? 0.0
              : progress > 1 ? 1.0
                             : progress)
    , activeScriptId(std::move(activeScriptId))
    , activeScriptTitle(std::move(activeScriptTitle))
    , scripts(std::move(scripts))
{
}

TeleprompterRemoteState TeleprompterRemoteState::fallback()
{
    // Built through the clamping constructor with no active id, so toJson leaves activeScriptId
    // out, and with an empty script list.
    return TeleprompterRemoteState(false, false, 135, 24, 0, std::nullopt, QStringLiteral("ZunoCam"), {});
}

quint64 TeleprompterRemoteState::encodings()
{
    return encodedStates.load(std::memory_order_relaxed);
}

nlohmann::json TeleprompterRemoteState::toJson() const
{
    // Counted before any work, so every call counts, including one whose dump later throws.
    encodedStates.fetch_add(1, std::memory_order_relaxed);
    nlohmann::json list = nlohmann::json::array();
    for (const TeleprompterRemoteScriptSummary &script : scripts)
        list.push_back(script.toJson());
    // nlohmann's default object keeps its keys sorted, so a dump lists them alphabetically
    // whatever order they are written here; encoded relies on that order.
    nlohmann::json json {
        { "isPlaying", isPlaying },
        { "isVisible", isVisible },
        { "wpm", wpm },
        { "fontSize", fontSize },
        { "progress", servedProgress(progress) },
        { "activeScriptTitle", activeScriptTitle.toStdString() },
        { "scripts", std::move(list) },
    };
    if (activeScriptId)
        json["activeScriptId"] = activeScriptId->toStdString();
    return json;
}

std::optional<TeleprompterRemoteState::Encoded> TeleprompterRemoteState::encoded() const
{
    // Counted even when the list has no encoded bytes and the call returns none.
    encodedStates.fetch_add(1, std::memory_order_relaxed);
    const std::optional<QByteArray> &list = scripts.json();
    if (!list)
        return std::nullopt;
    // The keys in the order of toJson's sorted object: activeScriptId, activeScriptTitle, fontSize,
    // isPlaying, isVisible, progress, scripts, wpm.
    try {
        Encoded out;
        out.before += '{';
        if (activeScriptId) {
            out.before += "\"activeScriptId\":";
            appendValue(out.before, activeScriptId->toStdString());
            out.before += ',';
        }
        out.before += "\"activeScriptTitle\":";
        appendValue(out.before, activeScriptTitle.toStdString());
        // Each later key carries its own leading comma, so the optional activeScriptId above needs
        // the only trailing one.
        out.before += ",\"fontSize\":";
        appendValue(out.before, fontSize);
        out.before += ",\"isPlaying\":";
        appendValue(out.before, isPlaying);
        out.before += ",\"isVisible\":";
        appendValue(out.before, isVisible);
        out.before += ",\"progress\":";
        appendValue(out.before, servedProgress(progress));
        out.before += ",\"scripts\":";
        // QByteArray is implicitly shared, so this assignment shares the list's buffer and does
        // not copy its bytes.
        out.scripts = *list;
        // wpm sorts after scripts, so it is the only field that goes after the list.
        out.after += ",\"wpm\":";
        appendValue(out.after, wpm);
        out.after += '}';
        return out;
    } catch (const nlohmann::json::exception &) {
        // If any one value cannot be dumped, the whole state has no encoding.
        return std::nullopt;
    }
}

std::optional<TeleprompterRemoteState> TeleprompterRemoteState::fromJson(const nlohmann::json &json)
{
    using namespace TeleprompterRemoteJson;
    // An array, string or null is rejected before any key is looked up.
    if (!json.is_object())
        return std::nullopt;
    const auto isPlaying = requiredBool(json, "isPlaying");
    const auto isVisible = requiredBool(json, "isVisible");
    const auto wpm = requiredInteger(json, "wpm");
    const auto fontSize = requiredInteger(json, "fontSize");
    const auto progress = requiredDouble(json, "progress");
    const auto title = requiredString(json, "activeScriptTitle");
    bool idValid = true;
    const auto activeScriptId = optionalString(json, "activeScriptId", idValid);
    const auto scriptsIt = json.find("scripts");
    // The checks test whether each optional is engaged, not its value: a wpm of 0 or isPlaying
    // false still passes.
    if (!isPlaying || !isVisible || !wpm || !fontSize || !progress || !title || !idValid
        || scriptsIt == json.end() || !scriptsIt->is_array())
        return std::nullopt;
    QList<TeleprompterRemoteScriptSummary> scripts;
    scripts.reserve(static_cast<qsizetype>(scriptsIt->size()));
    // One malformed summary rejects the whole state, not just that entry.
    for (const nlohmann::json &entry : *scriptsIt) {
        auto summary = TeleprompterRemoteScriptSummary::fromJson(entry);
        if (!summary)
            return std::nullopt;
        scripts.append(std::move(*summary));
    }
    // Fields are assigned directly rather than through the clamping constructor, so a progress
    // such as 1.5 is kept as received.
    TeleprompterRemoteState state;
    state.scripts = TeleprompterRemoteScripts(std::move(scripts));
    state.isPlaying = *isPlaying;
    state.isVisible = *isVisible;
    state.wpm = *wpm;
    state.fontSize = *fontSize;
    state.progress = *progress;
    state.activeScriptId = activeScriptId;
    state.activeScriptTitle = *title;
    return state;
}
