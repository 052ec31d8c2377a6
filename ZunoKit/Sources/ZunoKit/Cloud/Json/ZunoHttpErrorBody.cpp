#include "ZunoHttpErrorBody.h"

#include "ZunoBoundedJson.h"
#include "ZunoGraphemes.h"
#include "ZunoHttpRequest.h"
#include "ZunoSecretRedactor.h"
#include "ZunoSecretSet.h"
#include "ZunoUtf8.h"

#include <QSet>

#include <optional>

namespace {

using Json = nlohmann::json;

// Far more than an error text shows; a secret cut at this point is redacted to the end.
constexpr qsizetype kScannedCharacters = 64 * 1024;
// Error bodies are small; a larger one is redacted as text, which shows only its first characters and
// costs a fraction of building and writing back its whole value.
constexpr qsizetype kParsedBytes = 64 * 1024;

// The strings and numbers in `value`, at any depth, that look like secrets ("none", "invalid_format" or
// a port number under a secret's name is no reason to hide every "none", that code or that number).
void collectValues(const Json &value, QStringList &values)
{
    if (value.is_string() || value.is_number()) {
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                               : QString::fromStdString(value.dump());
        if (ZunoSecretRedactor::looksSecret(text) && !ZunoSecretRedactor::isExplanation(text))
            values.append(text);
    } else if (value.is_structured()) {
        for (const Json &element : value)
            collectValues(element, values);
    }
}

// What every secret-named key of `value` holds, at any depth.
void collectSecrets(const Json &value, QStringList &secrets)
{
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (ZunoSecretRedactor::isSecretName(QString::fromStdString(member.key())))
                collectValues(member.value(), secrets);
            else
                collectSecrets(member.value(), secrets);
        }
    } else if (value.is_array()) {
        for (const Json &element : value)
            collectSecrets(element, secrets);
    }
}

// Whether `value` is a word a server explains a failure with ({"password": "required"}).
bool isExplanation(const Json &value)
{
    return value.is_string()
        && ZunoSecretRedactor::isExplanation(QString::fromStdString(value.get<std::string>()));
}

// Replaces the value of every secret-named key, at any depth, but a word of explanation, and redacts
// every other string with `secrets` hidden in it; whether anything was.
bool redactKeys(Json &value, const ZunoSecretSet &secrets)
{
    bool found = false;
    if (value.is_object()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (isExplanation(member.value()))
                continue;
            if (ZunoSecretRedactor::isSecretName(QString::fromStdString(member.key()))) {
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
        // A string may hold a bearer string, a key, JSON of its own, or a secret said elsewhere.
        const QString text = QString::fromStdString(value.get<std::string>());
        const QString redacted = ZunoSecretRedactor::redacted(text, secrets);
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

// The body as text to show: none when it is not UTF-8 or is a web page.
std::optional<QString> bodyText(const QByteArray &body)
{
    if (!ZunoUtf8::isValid(body))
        return std::nullopt;
    const QString text = QString::fromUtf8(body).trimmed();
    const QString head = text.left(512).toLower();
    if (head.startsWith(QLatin1String("<!doctype")) || head.contains(QLatin1String("<html"))
        || head.contains(QLatin1String("<body")))
        return std::nullopt;
    return text;
}

// `held` and every secret of `text`, as the redactor reads it (keys escaped or percent-encoded at any
// depth), and of `json` when the body was read.
QStringList secretsWith(const QStringList &held, const QString &text, const Json *json)
{
    QStringList secrets = held;
    if (json)
        collectSecrets(*json, secrets);
    secrets += ZunoSecretRedactor::secretsIn(text.left(kScannedCharacters));
    return secrets;
}

// Each secret once, found in a set: a request may carry thousands.
void appendHeld(QStringList &secrets, QSet<QString> &seen, const QString &secret)
{
    const QString trimmed = secret.trimmed();
    if (trimmed.size() >= ZunoSecretRedactor::kShortestRepeatedSecret && !seen.contains(trimmed)) {
        seen.insert(trimmed);
        secrets.append(trimmed);
    }
}

} // namespace

namespace ZunoHttpErrorBody {

QStringList secretsOf(const ZunoHttpRequest &request)
{
    QStringList secrets;
    QSet<QString> seen;
    for (const auto &[name, value] : request.headers) {
        if (!ZunoSecretRedactor::isSecretName(QString::fromLatin1(name)))
            continue;
        const QString text = QString::fromUtf8(value).trimmed();
        // "Bearer <token>": the credential is the secret; the whole value too, for a server that echoes it.
        if (const qsizetype space = text.indexOf(u' '); space > 0)
            appendHeld(secrets, seen, text.mid(space + 1));
        appendHeld(secrets, seen, text);
    }
    for (const QString &secret : ZunoSecretRedactor::secretsIn(request.url.toString(QUrl::FullyEncoded)))
        appendHeld(secrets, seen, secret);
    if (!request.body.isEmpty() && ZunoUtf8::isValid(request.body)) {
        const QString body = QString::fromUtf8(request.body);
        for (const QString &secret : ZunoSecretRedactor::secretsIn(body.left(kScannedCharacters)))
            appendHeld(secrets, seen, secret);
    }
    return secrets;
}

QString readableText(const QByteArray &body, const QStringList &held)
{
    const std::optional<QString> text = bodyText(body);
    if (!text)
        return {};
    // Read as JSON, a key is found however it is written ("access\u005ftoken"); a body the reader
    // refuses (cut, deep, trailing text) is redacted as text, by the same rules.
    if (ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(body, kParsedBytes)) {
        const QStringList secrets = secretsWith(held, *text, &reading.value);
        // Made ready once for every string of the body, each of which is redacted on its own.
        if (redactKeys(reading.value, ZunoSecretRedactor::heldSecrets(secrets))) {
            if (std::optional<QString> message = messageField(reading.value))
                return readableMessage(*message, secrets);
            return readableMessage(
                QString::fromStdString(reading.value.dump(-1, ' ', false, Json::error_handler_t::replace)),
                secrets);
        }
    }
    return readableMessage(*text, held);
}

QString readableWords(const QString &words, const QByteArray &body, const QStringList &held)
{
    const std::optional<QString> text = bodyText(body);
    if (!text)
        return readableMessage(words, held);
    const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(body, kParsedBytes);
    return readableMessage(words, secretsWith(held, *text, reading ? &reading.value : nullptr));
}

QString readableMessage(const QString &text, const QStringList &held)
{
    return shortened(ZunoSecretRedactor::redacted(text.left(kScannedCharacters), held));
}

QString shortened(const QString &text)
{
    return ZunoGraphemes::prefix(text, kMessageCharacters);
}

} // namespace ZunoHttpErrorBody
