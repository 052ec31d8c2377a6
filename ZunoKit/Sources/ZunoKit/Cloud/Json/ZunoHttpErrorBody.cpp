#include "ZunoHttpErrorBody.h"

#include "ZunoBoundedJson.h"
#include "ZunoGraphemes.h"
#include "ZunoSecretRedactor.h"
#include "ZunoUtf8.h"

#include <QStringList>

#include <optional>

namespace {

using Json = nlohmann::json;

// Far more than an error text shows; a secret cut at this point is redacted to the end.
constexpr qsizetype kScannedCharacters = 64 * 1024;
// Error bodies are small; a larger one is redacted as text, which shows only its first characters and
// costs a fraction of building and writing back its whole value.
constexpr qsizetype kParsedBytes = 64 * 1024;

// Below this a secret's text is too common to take out of a message.
constexpr qsizetype kShortestHiddenText = 4;

// The strings in `value`, at any depth.
void collectStrings(const Json &value, QStringList &strings)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        if (text.size() >= kShortestHiddenText)
            strings.append(text);
    } else if (value.is_structured()) {
        for (const Json &element : value)
            collectStrings(element, strings);
    }
}

// Replaces the value of every secret-named key, at any depth, and redacts every other string; whether
// anything was. The texts the keys held go to `secrets`, so that a message repeating one hides it too.
bool redactKeys(Json &value, QStringList &secrets)
{
    bool found = false;
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (ZunoSecretRedactor::isSecretName(QString::fromStdString(member.key()))) {
                collectStrings(member.value(), secrets);
                member.value() = ZunoSecretRedactor::kRedacted;
                found = true;
            } else {
                found = redactKeys(member.value(), secrets) || found;
            }
        }
    } else if (value.is_array()) {
        for (Json &element : value)
            found = redactKeys(element, secrets) || found;
    } else if (value.is_string()) {
        // A string may hold a bearer string, a key, or JSON of its own.
        const QString text = QString::fromStdString(value.get<std::string>());
        const QString redacted = ZunoSecretRedactor::redacted(text);
        if (redacted != text) {
            value = redacted.toStdString();
            found = true;
        }
    }
    return found;
}

std::optional<QString> nonBlankString(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(found->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The server's own words for the failure.
std::optional<QString> messageField(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    for (const char *key : { "error_description", "message" }) {
        if (auto text = nonBlankString(body, key))
            return text;
    }
    if (const auto error = body.find("error"); error != body.end() && error->is_object()) {
        if (auto text = nonBlankString(*error, "message"))
            return text;
    }
    for (const char *key : { "detail", "error" }) {
        if (auto text = nonBlankString(body, key))
            return text;
    }
    return std::nullopt;
}

} // namespace

namespace ZunoHttpErrorBody {

QString readableText(const QByteArray &body)
{
    if (!ZunoUtf8::isValid(body))
        return {};
    const QString text = QString::fromUtf8(body).trimmed();
    const QString head = text.left(512).toLower();
    if (head.startsWith(QLatin1String("<!doctype")) || head.contains(QLatin1String("<html"))
        || head.contains(QLatin1String("<body")))
        return {};
    // Read as JSON, a key is found however it is written ("access\u005ftoken"); a body the reader
    // refuses (cut, deep, trailing text) is redacted as text.
    if (ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(body, kParsedBytes)) {
        QStringList secrets;
        if (redactKeys(reading.value, secrets)) {
            if (std::optional<QString> message = messageField(reading.value)) {
                for (const QString &secret : std::as_const(secrets))
                    message->replace(secret, QString::fromLatin1(ZunoSecretRedactor::kRedacted));
                return readableMessage(*message);
            }
            return readableMessage(
                QString::fromStdString(reading.value.dump(-1, ' ', false, Json::error_handler_t::replace)));
        }
    }
    return readableMessage(text);
}

QString readableMessage(const QString &text)
{
    return shortened(ZunoSecretRedactor::redacted(text.left(kScannedCharacters)));
}

QString shortened(const QString &text)
{
    return ZunoGraphemes::prefix(text, kMessageCharacters);
}

} // namespace ZunoHttpErrorBody
