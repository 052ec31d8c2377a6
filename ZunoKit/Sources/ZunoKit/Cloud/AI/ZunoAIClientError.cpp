/*
 * Builds the errors the AI client throws, along with their text in English or Turkish. Each
 * factory constructs through the Kind constructor, fills its own fields and then calls describe
 * again, so that m_what includes those fields. Text that comes from a provider passes through
 * ZunoHttpErrorBody::readableMessage before it is stored. localizedDescription chooses the wording
 * per kind through zunoText and names the portal host read from the default portal address.
 */
#include "ZunoAIClientError.h"

#include "ZunoCreditsAccountManager.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoJsonReply.h"
#include "ZunoText.h"

#include <QUrl>

namespace {

// The host part of the default portal address; the credits messages put it in front of each path,
// such as "/en/credits".
QString portalHost()
{
    return QUrl(QString::fromLatin1(ZunoCreditsAccountManager::kDefaultPortalURL)).host();
}

// The trimmed payload, or none when it is absent or blank.
std::optional<QString> counting(const std::optional<QString> &payload)
{
    if (!payload)
        return std::nullopt;
    const QString trimmed = payload->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// What a provider said, as an error text may show it.
std::optional<QString> peerText(const std::optional<QString> &text)
{
    // An absent text stays absent, so a missing detail or app name never becomes an empty string.
    return text ? std::optional(ZunoHttpErrorBody::readableMessage(*text)) : std::nullopt;
}

QString withDetail(const QString &base, const std::optional<QString> &detail)
{
    const auto shown = counting(detail);
    // For example, base "X" with detail " low " gives "X (low)", while a blank or absent detail
    // leaves "X" unchanged.
    return shown ? base + QStringLiteral(" (") + *shown + QLatin1Char(')') : base;
}

} // namespace

ZunoAIClientError::ZunoAIClientError(Kind kind)
    : m_kind(kind)
{
    // This only sees the bare kind, so any factory that sets fields afterwards must call describe
    // again, or m_what will lack them.
    describe();
}

ZunoAIClientError ZunoAIClientError::appBudgetExceeded(
    const std::optional<QString> &app, const std::optional<QString> &detail)
{
    ZunoAIClientError error(Kind::appBudgetExceeded);
    error.m_app = peerText(app);
    error.m_detail = peerText(detail);
    // Called again because m_app and m_detail were set after the constructor had already described
    // the error.
    error.describe();
    return error;
}

ZunoAIClientError ZunoAIClientError::insufficientCredits(const std::optional<QString> &detail)
{
    ZunoAIClientError error(Kind::insufficientCredits);
    error.m_detail = peerText(detail);
    error.describe();
    return error;
}

ZunoAIClientError ZunoAIClientError::httpError(int statusCode, const QString &message)
{
    ZunoAIClientError error(Kind::httpError);
    error.m_statusCode = statusCode;
    error.m_message = ZunoHttpErrorBody::readableMessage(message);
    error.describe();
    return error;
}

ZunoAIClientError ZunoAIClientError::streamError(const QString &message)
{
    ZunoAIClientError error(Kind::streamError);
    error.m_message = ZunoHttpErrorBody::readableMessage(message);
    error.describe();
    return error;
}

ZunoAIClientError ZunoAIClientError::unreadableResponse(const ZunoBoundedJson::Reading &reading)
{
    ZunoAIClientError error(Kind::unreadableResponse);
    // The refusal and its cap are kept as separate fields so localizedDescription can rebuild a
    // Reading for refusalWords in any language.
    error.m_refusal = reading.refusal;
    error.m_refusedCap = reading.maxBytes;
    error.describe();
    return error;
}

void ZunoAIClientError::describe()
{
    // m_what is fixed in the language that is current at this call, while errorDescription reads
    // the current language again each time it runs.
    m_what = errorDescription().toStdString();
}

QString ZunoAIClientError::errorDescription() const
{
    return localizedDescription(ZunoLanguages::current());
}

QString ZunoAIClientError::localizedDescription(ZunoLanguage language) const
{
    const QString host = portalHost();
    switch (m_kind) {
    case Kind::invalidEndpoint:
        return zunoText(QStringLiteral("Invalid AI endpoint URL."),
            QStringLiteral("Geçersiz AI uç noktası adresi."), language);
    case Kind::missingAPIKey:
        return zunoText(QStringLiteral("API key or Quarnwell credit token is required for this provider."),
            QStringLiteral("Bu sağlayıcı için API anahtarı veya Quarnwell kredi jetonu gereklidir."),
            language);
    case Kind::emptyResponse:
        return zunoText(QStringLiteral("Provider returned an empty response."),
            QStringLiteral("Sağlayıcı boş yanıt döndürdü."), language);
    case Kind::incompleteResponse:
        return zunoText(QStringLiteral("The answer was cut off before it was complete."),
            QStringLiteral("Yanıt tamamlanmadan kesildi."), language);
    case Kind::unreadableResponse: {
        // Only refusal and maxBytes are carried over; every other field of this Reading keeps its
        // default.
        ZunoBoundedJson::Reading reading;
        reading.refusal = m_refusal;
        reading.maxBytes = m_refusedCap;
        const QString words = ZunoJsonReply::refusalWords(reading, language);
        return zunoText(QStringLiteral("The provider's reply could not be read: ") + words + u'.',
            QStringLiteral("Sağlayıcının yanıtı okunamadı: ") + words + u'.', language);
    }
    case Kind::httpError:
        // Without a message (an empty body, a gateway's web page) the status says it all.
        if (m_message.isEmpty())
            return QStringLiteral("HTTP %1").arg(m_statusCode);
        // For example, status 502 with message "Bad gateway" gives "HTTP 502: Bad gateway", and
        // the text is the same in every language.
        return QStringLiteral("HTTP %1: ").arg(m_statusCode) + m_message;
    case Kind::streamError:
        // Shows only the provider's cleaned words, with no prefix and no translation.
        return m_message;
    case Kind::insufficientCredits:
        return withDetail(
            zunoText(QStringLiteral("Insufficient Quarnwell Credits. Top up at ") + host
                    + QStringLiteral("/en/credits or switch to your own API key / local Ollama."),
                QStringLiteral("Quarnwell Krediniz yetersiz. ") + host
                    + QStringLiteral("/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza "
                                     "/ yerel Ollama'ya geçebilirsiniz."),
                language),
            m_detail);
    case Kind::appBudgetExceeded: {
        // A blank or absent app name falls back to the generic "This app" wording in both
        // languages.
        const auto app = counting(m_app);
        const QString english
            = (app ? *app + QStringLiteral(" reached its") : QStringLiteral("This app reached its"))
            + QStringLiteral(
                " Quarnwell credit spending limit. Increase or remove the limit from the Credits menu or ")
            + host + QStringLiteral("/en/usage, or switch to your own API key / local Ollama.");
        const QString turkish = (app ? *app + QStringLiteral(" için belirlediğiniz")
                                     : QStringLiteral("Bu uygulama için belirlediğiniz"))
            + QStringLiteral(
                " Quarnwell kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi menüsünden veya ")
            + host
            + QStringLiteral("/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel "
                             "Ollama'ya geçebilirsiniz.");
        return withDetail(zunoText(english, turkish, language), m_detail);
    }
    }
    // Reached only for a Kind value outside the cases above, and then gives an empty text.
    return {};
}
