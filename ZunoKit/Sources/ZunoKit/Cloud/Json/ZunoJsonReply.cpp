/*
 * Sends a request and turns its answer into a bounded JSON reading, and words each refusal in
 * English or Turkish. `send` reads the body with the request's own `maxBodyBytes`, so a body the
 * transport stops at that cap and one the reader refuses as too large carry the same cap.
 * `isBlank` flags an all-white-space body, which the reader still refuses, so callers can tell an
 * empty answer from a refused one.
 */
#include "ZunoJsonReply.h"

#include "ZunoHttpError.h"
#include "ZunoHttpSession.h"
#include "ZunoText.h"

namespace {

// The reader's reason in Turkish, after "JSON".
QString turkishReason(const ZunoBoundedJson::Reading &reading)
{
    switch (reading.refusal) {
    case ZunoBoundedJson::Refusal::tooLarge:
        return QStringLiteral("%1 bayttan büyük").arg(reading.maxBytes);
    case ZunoBoundedJson::Refusal::tooDeep:
        return QStringLiteral("%1 düzeyden derin iç içe geçiyor").arg(ZunoBoundedJson::kMaxDepth);
    case ZunoBoundedJson::Refusal::tooManyValues:
        return QStringLiteral("%1 değerden fazlasını tutuyor")
            .arg(ZunoBoundedJson::maxValues(reading.maxBytes));
    case ZunoBoundedJson::Refusal::malformed:
    case ZunoBoundedJson::Refusal::none:
        break;
    }
    // Malformed and `none` both fall through to these general words.
    return QStringLiteral("tek ve düzgün biçimli bir değer değil");
}

} // namespace

namespace ZunoJsonReply {

Answer send(ZunoHttpSession &session, const ZunoHttpRequest &request, std::stop_token stop)
{
    const qsizetype cap = qsizetype(request.maxBodyBytes);
    Answer answer;
    try {
        answer.response = session.send(request, std::move(stop));
    } catch (const ZunoHttpError &error) {
        // Only the cap failure becomes a refused reading; the response stays default-built, so its
        // status is 0, which `stoppedAtCap` depends on.
        if (error.kind() != ZunoHttpError::Kind::responseTooLarge)
            throw;
        answer.reading.refusal = ZunoBoundedJson::Refusal::tooLarge;
        answer.reading.maxBytes = cap;
        return answer;
    }
    // Checked on the raw body before reading: an empty or white-space body is refused by the
    // reader too.
    answer.blank = isBlank(answer.response.body);
    answer.reading = ZunoBoundedJson::read(answer.response.body, cap);
    return answer;
}

bool isBlank(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

QString refusalWords(const ZunoBoundedJson::Reading &reading)
{
    return QStringLiteral("the JSON ") + QString::fromStdString(reading.reason());
}

QString refusalWords(const ZunoBoundedJson::Reading &reading, ZunoLanguage language)
{
    return zunoText(refusalWords(reading), QStringLiteral("JSON ") + turkishReason(reading), language);
}

} // namespace ZunoJsonReply
