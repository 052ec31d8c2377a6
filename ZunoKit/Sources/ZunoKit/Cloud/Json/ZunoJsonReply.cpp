#include "ZunoJsonReply.h"

#include "ZunoHttpError.h"
#include "ZunoHttpSession.h"

namespace ZunoJsonReply {

Answer send(ZunoHttpSession &session, const ZunoHttpRequest &request, std::stop_token stop)
{
    const qsizetype cap = qsizetype(request.maxBodyBytes);
    Answer answer;
    try {
        answer.response = session.send(request, std::move(stop));
    } catch (const ZunoHttpError &error) {
        if (error.kind() != ZunoHttpError::Kind::responseTooLarge)
            throw;
        answer.reading.refusal = ZunoBoundedJson::Refusal::tooLarge;
        answer.reading.maxBytes = cap;
        return answer;
    }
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

} // namespace ZunoJsonReply
