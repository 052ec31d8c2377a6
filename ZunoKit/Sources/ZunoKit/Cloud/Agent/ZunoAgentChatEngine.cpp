/*
 * Drives one tool-using chat turn. runAgentLoop builds the message list (system prompt, a window
 * of earlier messages, then the new user message) and sends it through sendSingleTurn. For each
 * call in the reply it either runs the call through the host's executeTool or answers it with a
 * refusal text, and it feeds every result back before asking the model again. Calls come from the
 * reply's native tool_calls or, when there are none, from a JSON object written in the reply text.
 * Native calls are answered in tool messages and written calls in user messages. summarizeCall and
 * friendlyErrorMessage turn calls and errors into the short lines the user sees.
 */
#include "ZunoAgentChatEngine.h"

#include "ZunoGraphemes.h"
#include "ZunoHttpError.h"
#include "ZunoHttpErrorText.h"
#include "ZunoJson.h"
#include "ZunoSecretRedactor.h"
#include "ZunoText.h"

#include <QDateTime>

#include <algorithm>

using Json = nlohmann::json;

namespace {

// Turns a stop request into the cancelled HTTP error, so a stopped loop leaves through the same
// exception as a cancelled request.
void checkStop(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw ZunoHttpError(ZunoHttpError::Kind::cancelled);
}

// Only the copy fed back to the model is cut.
QString fedBackOutput(const QString &output)
{
    // Output of exactly kToolOutputCharacters passes unchanged. One character more gives the first
    // 6000 plus the marker, so the fed-back text can be longer than the limit by the marker's
    // length.
    if (ZunoGraphemes::count(output) <= ZunoAgentChatEngine::kToolOutputCharacters)
        return output;
    return ZunoGraphemes::prefix(output, ZunoAgentChatEngine::kToolOutputCharacters)
        + QStringLiteral("\n…[truncated]");
}

// `number` in `text` with no digit right before or after it ("1234" is not in "12345").
bool containsWholeNumber(const QString &text, QLatin1String number)
{
    // Each match is tried in turn, searching again from one past its start. In "12345 1234", the
    // hit at 0 is followed by the digit 5 and fails; the hit at 6 has a space before it and the
    // end after it, so it counts.
    for (qsizetype at = text.indexOf(number); at >= 0; at = text.indexOf(number, at + 1)) {
        const qsizetype after = at + number.size();
        const bool digitBefore = at > 0 && text.at(at - 1).isDigit();
        const bool digitAfter = after < text.size() && text.at(after).isDigit();
        if (!digitBefore && !digitAfter)
            return true;
    }
    return false;
}

// Compares by Unicode code point, not by UTF-16 unit, so characters above U+FFFF sort after every
// character of the Basic Multilingual Plane. This gives summaries a fixed key order.
bool lessByCodePoint(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// A call written in the reply's text: a few values, as a native call's arguments.
constexpr qsizetype kCallMaxBytes = 1024 * 1024;

} // namespace

ZunoAgentChatEngine::ZunoAgentChatEngine(std::shared_ptr<ZunoHttpSession> session,
    std::shared_ptr<ZunoCreditsAccountManager> accountManager, BillingUpdate onBillingUpdate)
    : m_session(std::move(session))
    , m_accountManager(std::move(accountManager))
    , m_onBillingUpdate(std::move(onBillingUpdate))
{
}

QString ZunoAgentChatEngine::runAgentLoop(const QString &systemPrompt,
    const QList<ZunoAgentChatMessage> &history, const QString &userMessage,
    const QList<ZunoAgentToolDefinition> &tools, const ZunoAIConfig &config,
    const std::optional<QString> &apiKey, int maxSteps, const ToolStep &onToolStep,
    const ExecuteTool &executeTool, std::stop_token stop) const
{
    Json messages = Json::array();
    messages.push_back({ { "role", "system" }, { "content", systemPrompt.toStdString() } });
    // The last messages only; a skipped one is not replaced by an older one.
    for (qsizetype i = std::max<qsizetype>(0, history.size() - kHistoryWindow); i < history.size(); ++i) {
        const ZunoAgentChatMessage &earlier = history[i];
        // Error entries and blank entries are dropped without being replaced. Each remaining entry
        // is cut to kHistoryCharacters, and any role other than assistant is sent as user.
        if (earlier.isError || earlier.text.trimmed().isEmpty())
            continue;
        messages.push_back(
            { { "role", earlier.role == ZunoAgentChatMessage::Role::assistant ? "assistant" : "user" },
                { "content", ZunoGraphemes::prefix(earlier.text, kHistoryCharacters).toStdString() } });
    }
    // The new message goes last and is not cut.
    messages.push_back({ { "role", "user" }, { "content", userMessage.toStdString() } });

    Json toolList = Json::array();
    for (const ZunoAgentToolDefinition &tool : tools)
        toolList.push_back(tool.toOpenAIDictionary());
    // A maxSteps of 0 or less still allows one round; 20 is capped at 14.
    const int stepLimit = std::clamp(maxSteps, 1, kMaxStepsLimit);

    // step counts rounds of calls that have been answered. A reply with no call and no refusal
    // returns before it is counted.
    for (int step = 0;;) {
        checkStop(stop);
        const SingleTurnResult reply = sendSingleTurn(messages, toolList, config, apiKey, true, stop);
        // The native form only when native calls parsed; a fallback call is answered in text.
        const bool native = !reply.echoed.empty();
        QList<ZunoAgentToolCall> calls = reply.calls;
        // A call in the text that is not read whole: the model and the user are told, nothing runs.
        QString refusedFallback;
        if (calls.isEmpty()) {
            // refusedFallback is filled only when a written call was found but its JSON was not
            // read whole. The loop then goes on, so the model sees the refusal.
            if (auto fallback = parseFallbackJSONToolCall(reply.text, &refusedFallback))
                calls.append(*fallback);
        }
        // A reply with neither a call nor a refusal ends the turn with its trimmed text, or with
        // the localized "Done." when that text is blank.
        if (calls.isEmpty() && refusedFallback.isEmpty()) {
            const QString answer = reply.text.trimmed();
            return answer.isEmpty() ? zunoText(QStringLiteral("Done."), QStringLiteral("Tamamlandı."))
                                    : answer;
        }

        // The assistant message is recorded before any result, so every tool message follows the
        // tool_calls it answers. In the native form, content is added only when it is non-empty.
        // The text form always keeps its content, which holds the written call.
        Json assistant = { { "role", "assistant" } };
        if (native) {
            assistant["tool_calls"] = reply.echoed;
            if (!reply.text.isEmpty())
                assistant["content"] = reply.text.toStdString();
        } else {
            assistant["content"] = reply.text.toStdString();
        }
        messages.push_back(std::move(assistant));
        if (!refusedFallback.isEmpty()) {
            messages.push_back({ { "role", "user" },
                { "content", (QStringLiteral("[Tool call]:\n") + refusedFallback).toStdString() } });
            // Its name was never read: the step says only why nothing ran.
            if (onToolStep)
                onToolStep({ QUuid::createUuid(), QString(), refusedFallback, false,
                    QDateTime::currentDateTimeUtc() });
        }

        for (const ZunoAgentToolCall &call : calls) {
            checkStop(stop);
            // A native call whose arguments were refused during parsing never reaches executeTool.
            // Its result is not ok and needs no human action.
            const auto refused = reply.refused.find(call.id);
            const ZunoAgentToolResult result = refused != reply.refused.end()
                ? ZunoAgentToolResult { false, refused->second, false }
                : executeTool(call);
            // result.output itself stays whole, for the human-action return below.
            const QString fedBack = fedBackOutput(result.output);
            if (onToolStep) {
                // A refused call's step carries why it did not run, as the model is told.
                const QString summary = refused != reply.refused.end()
                    ? summarizeCall(call) + QStringLiteral(": ") + refused->second
                    : summarizeCall(call);
                onToolStep(
                    { QUuid::createUuid(), call.name, summary, result.ok, QDateTime::currentDateTimeUtc() });
            }
            // Native results are matched to their call by tool_call_id; text-form results name the
            // tool in a user message.
            if (native) {
                messages.push_back({ { "role", "tool" }, { "tool_call_id", call.id.toStdString() },
                    { "name", call.name.toStdString() }, { "content", fedBack.toStdString() } });
            } else {
                messages.push_back({ { "role", "user" },
                    { "content",
                        (QStringLiteral("[Tool result for ") + call.name + QStringLiteral("]:\n") + fedBack)
                            .toStdString() } });
            }
            // The user has to act first: later calls of this step must not run.
            if (result.requiresHumanAction)
                return result.output;
        }

        // Counted only after every call of the round has run. With stepLimit 3, the third round
        // ends the turn with the limit message instead of asking the model again; a round that
        // only carried a refused written call counts too.
        if (++step == stepLimit) {
            return zunoText(
                QStringLiteral("Reached maximum tool steps for this turn. Ask a follow-up to continue."),
                QStringLiteral(
                    "Bu tur için maksimum araç adımına ulaşıldı. Devam etmek için yeni bir talimat "
                    "verebilirsiniz."));
        }
    }
}

QString ZunoAgentChatEngine::notRunText(const char *what, const ZunoBoundedJson::Reading &refused)
{
    // Gives "Not run: the JSON of the call " followed by the bounded reader's reason and a full
    // stop.
    return QStringLiteral("Not run: the JSON of %1 %2.")
        .arg(QLatin1String(what), QString::fromStdString(refused.reason()));
}

std::optional<ZunoAgentToolCall> ZunoAgentChatEngine::parseFallbackJSONToolCall(
    const QString &text, QString *refusal)
{
    const QString trimmed = text.trimmed();
    // A quick check first: text without a quoted "tool" cannot hold a call, so no JSON is read.
    if (!trimmed.contains(QLatin1String("\"tool\"")))
        return std::nullopt;
    static const QLatin1String openFence("```json");
    static const QLatin1String closeFence("```");
    QString candidate;
    const qsizetype open = trimmed.indexOf(openFence);
    // Only a closing fence after the opening one counts. Without one, the text is used only if it
    // is braced as a whole, so an unclosed fence that opens the text gives none.
    const qsizetype close = open >= 0 ? trimmed.indexOf(closeFence, open + openFence.size()) : -1;
    if (close >= 0) {
        // The first ```json block is used even when more follow, and any text around it is
        // ignored.
        candidate = trimmed.mid(open + openFence.size(), close - open - openFence.size()).trimmed();
    } else if (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))) {
        candidate = trimmed;
    } else {
        return std::nullopt;
    }
    const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(candidate.toUtf8(), kCallMaxBytes);
    // The refusal text is written before the value is checked, and runAgentLoop acts on it whether
    // or not a call is returned.
    if (refusal && !reading)
        *refusal = notRunText("the call", reading);
    const Json &object = reading.value;
    if (!object.is_object())
        return std::nullopt;
    const auto tool = object.find("tool");
    if (tool == object.end() || !tool->is_string())
        return std::nullopt;
    // A name that is blank after trimming gives no call.
    const QString name = QString::fromStdString(tool->get<std::string>()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    ZunoAgentToolCall call;
    // A written call carries no id, so it gets a fresh UUID. Its text-form result is fed back by
    // name, not by this id.
    call.id = ZunoJson::uuidString(QUuid::createUuid());
    call.name = name;
    // Arguments that are missing or not an object leave the call with no arguments; the call is
    // not refused.
    if (const auto arguments = object.find("arguments"); arguments != object.end() && arguments->is_object())
        call.arguments = AnySendableValue::objectFromJson(*arguments);
    return call;
}

QString ZunoAgentChatEngine::summarizeCall(const ZunoAgentToolCall &call)
{
    if (call.arguments.empty())
        return call.name;
    QStringList keys;
    for (const auto &[key, value] : call.arguments)
        keys.append(key);
    // Sorting by code point makes the two keys shown the same whatever order the arguments map
    // yields.
    std::sort(keys.begin(), keys.end(), lessByCodePoint);
    QStringList pairs;
    // Only the first two sorted keys are shown. {"path":"/tmp","mode":"r","force":"yes"} gives
    // tool(force=yes, mode=r).
    for (qsizetype i = 0; i < std::min<qsizetype>(2, keys.size()); ++i) {
        const QString &key = keys[i];
        // The three fixed words are matched case-insensitively, so "AuthToken" is hidden too.
        const QString lower = key.toLower();
        QString value;
        // The redactor's names too ("api_key", "session"), so a summary shows no value a log line hides.
        if (lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("secret"))
            || lower.contains(QLatin1String("token")) || ZunoSecretRedactor::isSecretName(key)) {
            value = QStringLiteral("••••");
        } else {
            // A value with no string form shows as "…". A string longer than
            // kSummaryValueCharacters is cut to that many characters, followed by "…".
            value = call.arguments.at(key).stringValue().value_or(QStringLiteral("…"));
            if (ZunoGraphemes::count(value) > kSummaryValueCharacters)
                value = ZunoGraphemes::prefix(value, kSummaryValueCharacters) + QStringLiteral("…");
        }
        pairs.append(key + QLatin1Char('=') + value);
    }
    return call.name + QLatin1Char('(') + pairs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString ZunoAgentChatEngine::friendlyErrorMessage(const std::exception &error, ZunoLanguage language)
{
    // Client errors carry their own localized text and skip the pattern checks below.
    if (const auto *clientError = dynamic_cast<const ZunoAIClientError *>(&error))
        return clientError->localizedDescription(language);
    QString description;
    QString english;
    if (const auto *httpError = dynamic_cast<const ZunoHttpError *>(&error)) {
        description = ZunoHttpErrorText::description(*httpError, language);
        // The detail is matched along with the English description, so a number or phrase that
        // appears only in the detail is still found.
        english = ZunoHttpErrorText::description(*httpError, ZunoLanguage::en) + QLatin1Char(' ')
            + httpError->detail();
    } else {
        description = QString::fromUtf8(error.what());
        english = description;
    }
    const QString lower = english.toLower();
    // Whole-number matching keeps these numbers from matching inside longer numbers.
    if (containsWholeNumber(lower, QLatin1String("11434"))
        || containsWholeNumber(lower, QLatin1String("1234"))
        || lower.contains(QLatin1String("could not connect"))
        || lower.contains(QLatin1String("connection refused"))) {
        return zunoText(
            QStringLiteral("Could not reach your local AI server (Ollama / LM Studio). Start it or switch to "
                           "Quarnwell Credits in AI Settings."),
            QStringLiteral(
                "Yerel AI motoruna (Ollama / LM Studio) ulaşılamadı. Uygulamanın açık olduğundan emin olun "
                "veya AI Ayarları'ndan Quarnwell Kredisi seçin."),
            language);
    }
    // Checked after the connection patterns, so a text that matches both gets the connection
    // advice.
    if (containsWholeNumber(lower, QLatin1String("401")) || lower.contains(QLatin1String("unauthorized"))
        || lower.contains(QLatin1String("invalid_api_key"))) {
        return zunoText(
            QStringLiteral("Authentication failed. Check your Quarnwell sign-in or API key in Settings → AI "
                           "Assistant."),
            QStringLiteral(
                "Kimlik doğrulama başarısız. Ayarlar → AI Asistan bölümünden Quarnwell oturumunuzu veya API "
                "anahtarınızı kontrol edin."),
            language);
    }
    // Any other error keeps its description, in the requested language for HTTP errors.
    return description;
}
