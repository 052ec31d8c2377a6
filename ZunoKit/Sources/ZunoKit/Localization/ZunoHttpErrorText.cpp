/*
 * Turns a ZunoHttpError into a sentence for the user. The error's own message serves as the
 * English text, a Turkish sentence is chosen by the error's kind, and zunoText picks one of the
 * two for the requested language.
 */
#include "ZunoHttpErrorText.h"

#include "ZunoText.h"

namespace {

// Every kind maps to a fixed sentence, except other, which includes the transport's numeric code
// when that code is non-zero.
QString turkish(const ZunoHttpError &error)
{
    using Kind = ZunoHttpError::Kind;
    switch (error.kind()) {
    case Kind::unsupportedURL:
        return QStringLiteral("Adres geçerli bir http veya https adresi değil.");
    case Kind::insecureRedirect:
        return QStringLiteral("Sunucu güvenli bir https adresinden güvensiz bir http adresine yönlendirdi; "
                              "yönlendirme reddedildi.");
    case Kind::invalidHeader:
        return QStringLiteral("Bir istek başlığı satır sonu içeriyor.");
    case Kind::cannotFindHost:
        return QStringLiteral("Belirtilen ada sahip bir sunucu bulunamadı.");
    case Kind::cannotConnect:
        return QStringLiteral("Sunucuya bağlanılamadı.");
    case Kind::timedOut:
        return QStringLiteral("İstek zaman aşımına uğradı.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı.");
    case Kind::connectionLost:
        return QStringLiteral("Ağ bağlantısı kesildi.");
    case Kind::badServerResponse:
        return QStringLiteral("Sunucu okunamayan bir yanıt döndürdü.");
    case Kind::responseTooLarge:
        return QStringLiteral("Sunucunun yanıtı çok büyük.");
    case Kind::cancelled:
        return QStringLiteral("İstek iptal edildi.");
    case Kind::other:
        // The transport's words are English only: its number stands in for them.
        if (error.transportCode() != 0)
            return QStringLiteral("Bir ağ hatası oluştu (hata kodu %1).").arg(error.transportCode());
        return QStringLiteral("Bir ağ hatası oluştu.");
    }
    // Reached only for a kind value outside the listed cases, and gives an empty string.
    return {};
}

} // namespace

QString ZunoHttpErrorText::description(const ZunoHttpError &error, ZunoLanguage language)
{
    // Both texts are built on every call, whatever the language.
    return zunoText(error.message(), turkish(error), language);
}
