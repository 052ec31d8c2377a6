/*
 * Builds the user-facing text of a decoding failure, either from a stored refusal by the bounded
 * JSON reader or as a generic format error.
 */
#include "ZunoDecodingError.h"

#include "ZunoJsonReply.h"
#include "ZunoText.h"

ZunoDecodingError ZunoDecodingError::refused(const ZunoBoundedJson::Reading &reading)
{
    // The refusal and its byte cap are stored so that the description can be rebuilt later in any
    // language.
    ZunoDecodingError error("the JSON " + reading.reason());
    error.m_refusal = reading.refusal;
    error.m_refusedCap = reading.maxBytes;
    return error;
}

QString ZunoDecodingError::errorDescription(std::optional<ZunoLanguage> language) const
{
    // A `Reading` is rebuilt from the two stored fields only to obtain localized refusal words;
    // with no language given, the current one is used.
    if (m_refusal != ZunoBoundedJson::Refusal::none) {
        ZunoBoundedJson::Reading reading;
        reading.refusal = m_refusal;
        reading.maxBytes = m_refusedCap;
        const QString words
            = ZunoJsonReply::refusalWords(reading, language.value_or(ZunoLanguages::current()));
        return zunoText(QStringLiteral("The data couldn't be read: ") + words + u'.',
            QStringLiteral("Veriler okunamadı: ") + words + u'.', std::nullopt, language);
    }
    return zunoText(QStringLiteral("The data couldn't be read because it isn't in the correct format."),
        QStringLiteral("Veriler doğru biçimde olmadığı için okunamadı."), std::nullopt, language);
}
