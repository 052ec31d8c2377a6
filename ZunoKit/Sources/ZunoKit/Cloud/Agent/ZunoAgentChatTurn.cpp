// One chat turn of the agent engine: the request, the Ollama retry without tools, the live balance and
// the three reply shapes.

#include "ZunoAgentChatEngine.h"

#include "ZunoChatJson.h"
#include "ZunoHttpError.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoJson.h"
#include "ZunoJsonReply.h"
#include "ZunoWebURL.h"

#include <QSet>

using Json = nlohmann::json;

namespace {

using ZunoChatJson::member;

// A whole chat answer is at most a few hundred KiB of text.
constexpr std::int64_t kAnswerMaxBodyBytes = 4 * 1024 * 1024;
// A call's arguments are a few values; a tool that takes a whole document still fits.
constexpr qsizetype kArgumentsMaxBytes = 1024 * 1024;

QString newCallId()
{
    // Replacement ids use the same UUID string form as the ids of written calls.
    return ZunoJson::uuidString(QUuid::createUuid());
}

// Text of a message's "content": a string, or the string "text" values of its parts joined by line breaks.
QString contentText(const Json &message, bool readParts)
{
    // Parts are read only for choices-style messages; an Ollama-style message whose content is an
    // array gives empty text.
    const Json *content = member(message, "content");
    if (!content)
        return {};
    if (content->is_string())
        return QString::fromStdString(content->get<std::string>());
    if (!readParts || !content->is_array())
        return {};
    QStringList texts;
    // Parts without a string "text" are skipped, not joined as blank lines.
    for (const Json &part : *content) {
        if (const Json *text = member(part, "text"); text && text->is_string())
            texts.append(QString::fromStdString(text->get<std::string>()));
    }
    return texts.join(QLatin1Char('\n'));
}

bool isArrayOfObjects(const Json &value)
{
    // An empty array counts as an array of objects.
    if (!value.is_array())
        return false;
    for (const Json &element : value) {
        if (!element.is_object())
            return false;
    }
    return true;
}

} // namespace

ZunoAgentChatEngine::NativeToolCalls ZunoAgentChatEngine::parseNativeToolCalls(const nlohmann::json &message)
{
    NativeToolCalls result;
    const Json *toolCalls = member(message, "tool_calls");
    // A tool_calls value that is not an array of objects is dropped whole, so one non-object entry
    // discards every call of the reply.
    if (!toolCalls || !isArrayOfObjects(*toolCalls))
        return result;
    result.raw = *toolCalls;
    QSet<QString> usedIds;
    for (const Json &element : *toolCalls) {
        const Json *function = member(element, "function");
        const Json *name = function ? member(*function, "name") : nullptr;
        // An entry without a string function name stays in raw but is not echoed, so no tool
        // result answers it.
        if (!function || !function->is_object() || !name || !name->is_string())
            continue;
        ZunoAgentToolCall call;
        call.name = QString::fromStdString(name->get<std::string>());
        const Json *id = member(element, "id");
        // An id is kept only when it is a non-empty string not yet used in this reply. Two entries
        // that both have id "a" become "a" and a fresh UUID.
        if (id && id->is_string() && !id->get<std::string>().empty()
            && !usedIds.contains(QString::fromStdString(id->get<std::string>())))
            call.id = QString::fromStdString(id->get<std::string>());
        else
            call.id = newCallId();
        usedIds.insert(call.id);

        if (const Json *arguments = member(*function, "arguments")) {
            if (arguments->is_string()) {
                const std::string &text = arguments->get_ref<const std::string &>();
                const QByteArrayView bytes(text.data(), qsizetype(text.size()));
                // No text is no arguments; text that is not read whole is refused, never run as none.
                const ZunoBoundedJson::Reading parsed = ZunoBoundedJson::read(bytes, kArgumentsMaxBytes);
                // Blank argument text reads as no arguments. Text that parses to something other
                // than an object, such as "[1]", also leaves the arguments empty. A refused call
                // is still appended and echoed, so its refusal is fed back as its result.
                if (!parsed && !ZunoJsonReply::isBlank(bytes))
                    result.refused[call.id] = notRunText("its arguments", parsed);
                else if (parsed.value.is_object())
                    call.arguments = AnySendableValue::objectFromJson(parsed.value);
            } else if (arguments->is_object()) {
                call.arguments = AnySendableValue::objectFromJson(*arguments);
            }
        }
        // The echo is the entry as received with only its id replaced, so every id the next
        // request pairs with a tool message is one it sent.
        Json echoed = element;
        echoed["id"] = call.id.toStdString();
        result.echoed.push_back(std::move(echoed));
        result.calls.append(std::move(call));
    }
    return result;
}

ZunoAgentChatEngine::SingleTurnResult ZunoAgentChatEngine::sendSingleTurn(const nlohmann::json &messages,
    const nlohmann::json &tools, const ZunoAIConfig &config, const std::optional<QString> &apiKey,
    bool allowTools, std::stop_token stop) const
{
    const auto url = ZunoWebURL::parse(config.endpointURL);
    if (!url)
        throw ZunoAIClientError::invalidEndpoint();
    const std::optional<QString> credential
        = ZunoAIClient::bearerCredential(config.provider, *url, apiKey, m_accountManager.get());
    // Credits requests get the app header and the balance check; Ollama requests get the tools
    // without tool_choice and may be retried once.
    const bool credits = config.provider == ZunoAIProvider::quarnwellCredits;
    const bool ollama = config.provider == ZunoAIProvider::ollamaLocal;

    ZunoHttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.timeout = kRequestTimeout;
    request.maxBodyBytes = kAnswerMaxBodyBytes;
    request.setHeader("Content-Type", "application/json");
    if (credential)
        request.setHeader("Authorization", "Bearer " + credential->toUtf8());
    if (credits)
        request.setHeader("X-Tindrel-App", ZunoCreditsAccountManager::currentAppHeader().toUtf8());
    // stream false asks for a single JSON answer, read below in one piece.
    Json body = { { "model", config.model.toStdString() }, { "messages", messages }, { "stream", false } };
    const bool sendsTools = allowTools && !tools.empty();
    if (sendsTools) {
        body["tools"] = tools;
        if (!ollama)
            body["tool_choice"] = "auto";
    }
    request.body = QByteArray::fromStdString(body.dump());

    ZunoJsonReply::Answer answer;
    try {
        answer = ZunoJsonReply::send(*m_session, request, stop);
    } catch (const ZunoHttpError &error) {
        // A bad server response becomes an empty-response client error. Every other HTTP error,
        // cancellation included, is rethrown unchanged.
        if (error.kind() == ZunoHttpError::Kind::badServerResponse)
            throw ZunoAIClientError::emptyResponse();
        throw;
    }
    const ZunoHttpResponse &response = answer.response;
    // A body stopped at the 4 MiB cap is reported unreadable before the status is looked at.
    if (answer.stoppedAtCap())
        throw ZunoAIClientError::unreadableResponse(answer.reading);
    // The retry below happens at most once: the nested call passes allowTools false, so a second
    // 400 goes to parseHTTPError.
    if (!ZunoChatJson::isSuccessStatus(response.statusCode)) {
        // Some local models refuse tools outright: ask once more without them.
        if (ollama && allowTools && response.statusCode == 400
            && QString::fromUtf8(response.body).toLower().contains(QLatin1String("tool")))
            return sendSingleTurn(messages, Json::array(), config, apiKey, false, stop);
        throw ZunoAIClient::parseHTTPError(
            response.statusCode, response.body, ZunoHttpErrorBody::secretsOf(request));
    }

    // A success body that was not read whole is unreadable; one that is read but is not an object
    // counts as empty.
    if (answer.refused())
        throw ZunoAIClientError::unreadableResponse(answer.reading);
    const Json &reply = answer.reading.value;
    if (!reply.is_object())
        throw ZunoAIClientError::emptyResponse();
    // The balance is read from the headers or the reply for credits requests only, and an empty
    // balance is not delivered.
    if (credits) {
        const auto balance = ZunoAIClient::extractBillingBalance(&response.headers, &reply);
        if (!balance.isEmpty())
            ZunoAIClient::deliverBillingBalance(balance, m_onBillingUpdate);
    }

    SingleTurnResult result;
    const Json *choices = member(reply, "choices");
    const Json *message = nullptr;
    bool readParts = false;
    // Three shapes are tried in order: choices[0].message, a top-level message, then a plain
    // "response" string. Any other reply is an empty response.
    if (choices && isArrayOfObjects(*choices) && !choices->empty()) {
        if (const Json *first = member(choices->front(), "message"); first && first->is_object()) {
            message = first;
            readParts = true;
        }
    }
    if (!message) {
        if (const Json *ollamaMessage = member(reply, "message"); ollamaMessage && ollamaMessage->is_object())
            message = ollamaMessage;
    }
    if (message) {
        result.text = contentText(*message, readParts);
        NativeToolCalls native = parseNativeToolCalls(*message);
        result.calls = std::move(native.calls);
        result.raw = std::move(native.raw);
        result.echoed = std::move(native.echoed);
        result.refused = std::move(native.refused);
        return result;
    }
    // A plain response string carries text only, never calls.
    if (const Json *generated = member(reply, "response"); generated && generated->is_string()) {
        result.text = QString::fromStdString(generated->get<std::string>());
        return result;
    }
    throw ZunoAIClientError::emptyResponse();
}
