/*
 * Builds the credits account's errors and says them in English or Turkish. Each factory fills only
 * the fields its kind reads. It then sets the text `what()` returns from the description in the
 * language current at that moment, so that text does not follow later language changes while
 * `description` and `errorDescription` do. Server and sign-in messages pass through the error-body
 * reader before they are stored. File errors keep the account file's path in the message and add
 * their reason after it.
 */
#include "ZunoCreditsError.h"

#include "ZunoCreditsAccountManager.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoText.h"

#include <QUrl>

namespace {

// The portal's host as users know it, quoted in the sign-in and top-up messages.
QString portalHost()
{
    // Read from the default portal URL constant, not from any gateway override, so every message
    // names the same host whichever gateway is set.
    return QUrl(QString::fromLatin1(ZunoCreditsAccountManager::kDefaultPortalURL)).host();
}

} // namespace

ZunoCreditsError::ZunoCreditsError(Kind kind)
    : m_kind(kind)
{
    // The base text. Factories that set fields after this line rebuild it so `what()` includes
    // them.
    m_what = errorDescription().toStdString();
}

ZunoCreditsError ZunoCreditsError::insufficientCredits(std::optional<qint64> availableMicros)
{
    ZunoCreditsError error(Kind::insufficientCredits);
    // The count is kept for callers only: the insufficient-credits message does not use it, so the
    // constructor's `m_what` already matches.
    error.m_availableMicros = availableMicros;
    return error;
}

ZunoCreditsError ZunoCreditsError::serverError(int status, const QString &message)
{
    ZunoCreditsError error(Kind::serverError);
    error.m_status = status;
    // The gateway's words pass the one gate of error bodies, whoever made the error.
    error.m_message = ZunoHttpErrorBody::readableMessage(message);
    // Rebuilt because the constructor's text had status 0 and no message. For example, status 502
    // with an empty cleaned message gives "HTTP 502".
    error.m_what = error.errorDescription().toStdString();
    return error;
}

ZunoCreditsError ZunoCreditsError::signInFailed(const QString &message)
{
    ZunoCreditsError error(Kind::signInFailed);
    error.m_message = ZunoHttpErrorBody::readableMessage(message);
    // Equal to this kind's description, which is the message alone and is never translated.
    error.m_what = error.m_message.toStdString();
    return error;
}

ZunoCreditsError ZunoCreditsError::ofFile(Kind kind, const QString &path, const ZunoWords &reason)
{
    ZunoCreditsError error(kind);
    // The path is kept in `m_message`, which `message()` also returns for these kinds.
    error.m_message = path;
    error.m_reason = reason;
    error.m_what = error.errorDescription().toStdString();
    return error;
}

ZunoCreditsError ZunoCreditsError::tokenNotSaved(const QString &path, const ZunoWords &reason)
{
    return ofFile(Kind::tokenNotSaved, path, reason);
}

ZunoCreditsError ZunoCreditsError::tokenNotRemoved(const QString &path, const ZunoWords &reason)
{
    return ofFile(Kind::tokenNotRemoved, path, reason);
}

QString ZunoCreditsError::because(ZunoLanguage language) const
{
    // Without a reason the message ends at the path and nothing is appended.
    if (m_reason.isEmpty())
        return {};
    // The English lead puts "the file" before the reason words, while the Turkish one is only the
    // colon. The reason itself is then said in the same language.
    return zunoText(QStringLiteral(": the file %1"), QStringLiteral(": %1"), language)
        .arg(zunoText(m_reason, language));
}

QString ZunoCreditsError::errorDescription() const
{
    return description(ZunoLanguages::current());
}

QString ZunoCreditsError::description(ZunoLanguage language) const
{
    // Computed on every call, even for kinds whose text does not quote it.
    const QString host = portalHost();
    switch (m_kind) {
    case Kind::insufficientCredits:
        return zunoText(QStringLiteral("Insufficient Quarnwell Credits. Top up at ") + host
                + QStringLiteral(" or switch to your own API key / local Ollama."),
            QStringLiteral("Quarnwell Krediniz yetersiz. ") + host
                + QStringLiteral(
                    " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / yerel Ollama'ya "
                    "geçebilirsiniz."),
            language);
    case Kind::serverError:
        // Server errors are never translated: the status and the gateway text stay as they came.
        // For example, 0 and "No HTTP response" give "HTTP 0: No HTTP response".
        if (m_message.isEmpty())
            return QStringLiteral("HTTP ") + QString::number(m_status);
        return QStringLiteral("HTTP ") + QString::number(m_status) + QStringLiteral(": ") + m_message;
    case Kind::signInFailed:
        return m_message;
    case Kind::invalidGatewayURL:
        return zunoText(QStringLiteral("Invalid Quarnwell API gateway URL."),
            QStringLiteral("Geçersiz Quarnwell API geçit adresi."), language);
    case Kind::notSignedIn:
        return zunoText(QStringLiteral("Connect your ") + host
                + QStringLiteral(" account first to use Quarnwell Credits."),
            QStringLiteral("Quarnwell Kredisi kullanmak için önce ") + host
                + QStringLiteral(" hesabınızı bağlayın."),
            language);
    case Kind::unauthorized:
        return zunoText(QStringLiteral("Your Quarnwell session expired. Please reconnect your ") + host
                + QStringLiteral(" account."),
            QStringLiteral("Quarnwell oturumunuzun süresi doldu. Lütfen ") + host
                + QStringLiteral(" hesabınızı yeniden bağlayın."),
            language);
    case Kind::signInTimedOut:
        return zunoText(QStringLiteral("Browser sign-in timed out. Please try connecting again."),
            QStringLiteral("Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin."),
            language);
    case Kind::signInCancelled:
        return zunoText(QStringLiteral("Sign-in was cancelled."),
            QStringLiteral("Hesap bağlantısı iptal edildi."), language);
    case Kind::tokenNotSaved:
        return zunoText(QStringLiteral("Could not save the sign-in in ") + m_message,
                   QStringLiteral("Oturum açma bilgisi ") + m_message
                       + QStringLiteral(" konumuna kaydedilemedi"),
                   language)
            + because(language);
    case Kind::tokenNotRemoved:
        return zunoText(QStringLiteral("You are still signed in: the sign-in could not be removed from ")
                       + m_message,
                   QStringLiteral("Oturumunuz hâlâ açık: oturum açma bilgisi ") + m_message
                       + QStringLiteral(" konumundan silinemedi"),
                   language)
            + because(language);
    }
    // Reached only when the kind holds a value outside the enumerators, since every case returns.
    return {};
}
