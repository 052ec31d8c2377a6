/*
 * Checks that credits errors build their user-facing text for each language and compare by value.
 * The first test pairs each factory result with its expected English and Turkish description. It
 * then checks that an untranslated server error reads the same in a third language, and that the
 * available balance is kept as an optional. The second test builds pairs that differ in exactly
 * one field and requires them to be unequal in both directions, so equality must look at every
 * field and not only at the kind.
 */
#include "ZunoCreditsError.h"

#include <gtest/gtest.h>

TEST(ZunoCreditsError, MessagesInEnglishAndTurkish)
{
    // Each case holds one factory result and its expected text in both languages as UTF-8
    // literals; they are turned into QString with fromUtf8 only when compared, so the Turkish
    // letters arrive intact.
    struct Case {
        ZunoCreditsError error;
        const char *en;
        const char *tr;
    };
    // Server errors read "HTTP <status>: <message>" in every language, and an empty message drops
    // the colon. For the token-file errors, the English text puts "the file" before the given
    // reason, while the Turkish text uses the reason's Turkish words as given.
    const Case cases[] = {
        { ZunoCreditsError::insufficientCredits(42),
            "Insufficient Quarnwell Credits. Top up at quarnwell.com or switch to your own API key / local "
            "Ollama.",
            "Quarnwell Krediniz yetersiz. quarnwell.com üzerinden kredi yükleyebilir veya kendi API "
            "anahtarınıza / "
            "yerel Ollama'ya geçebilirsiniz." },
        { ZunoCreditsError::serverError(502, QStringLiteral("Bad gateway")), "HTTP 502: Bad gateway",
            "HTTP 502: Bad gateway" },
        // No text to add (an error page, an empty body): the status alone, without a dangling colon.
        { ZunoCreditsError::serverError(0, QString()), "HTTP 0", "HTTP 0" },
        { ZunoCreditsError::tokenNotSaved(QStringLiteral("/home/u/account.json")),
            "Could not save the sign-in in /home/u/account.json",
            "Oturum açma bilgisi /home/u/account.json konumuna kaydedilemedi" },
        { ZunoCreditsError::tokenNotSaved(QStringLiteral("/a.json"),
              ZunoWords(QStringLiteral("was not written: %1"), QStringLiteral("dosya yazılmadı: %1"))
                  .arg(QStringLiteral("why"))),
            "Could not save the sign-in in /a.json: the file was not written: why",
            "Oturum açma bilgisi /a.json konumuna kaydedilemedi: dosya yazılmadı: why" },
        { ZunoCreditsError::tokenNotRemoved(QStringLiteral("/a.json"),
              ZunoWords(QStringLiteral("could not be written"), QStringLiteral("dosya yazılamadı"))),
            "You are still signed in: the sign-in could not be removed from /a.json: the file could not be "
            "written",
            "Oturumunuz hâlâ açık: oturum açma bilgisi /a.json konumundan silinemedi: dosya yazılamadı" },
        { ZunoCreditsError::signInFailed(QStringLiteral("Code refused")), "Code refused", "Code refused" },
        { ZunoCreditsError::invalidGatewayURL(), "Invalid Quarnwell API gateway URL.",
            "Geçersiz Quarnwell API geçit adresi." },
        { ZunoCreditsError::notSignedIn(),
            "Connect your quarnwell.com account first to use Quarnwell Credits.",
            "Quarnwell Kredisi kullanmak için önce quarnwell.com hesabınızı bağlayın." },
        { ZunoCreditsError::unauthorized(),
            "Your Quarnwell session expired. Please reconnect your quarnwell.com account.",
            "Quarnwell oturumunuzun süresi doldu. Lütfen quarnwell.com hesabınızı yeniden bağlayın." },
        { ZunoCreditsError::signInTimedOut(), "Browser sign-in timed out. Please try connecting again.",
            "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden bağlanmayı deneyin." },
        { ZunoCreditsError::signInCancelled(), "Sign-in was cancelled.", "Hesap bağlantısı iptal edildi." },
    };
    // Each case is checked in both languages, so a factory whose text ignores the language
    // argument fails on the Turkish side.
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.description(ZunoLanguage::en), QString::fromUtf8(c.en));
        EXPECT_EQ(c.error.description(ZunoLanguage::tr), QString::fromUtf8(c.tr));
    }
    // The untranslated cases read the same in every language.
    EXPECT_EQ(ZunoCreditsError::serverError(500, QString()).description(ZunoLanguage::de),
        QStringLiteral("HTTP 500"));
    // availableMicros returns the stored optional: 7 reads back as 7, and nullopt stays empty,
    // which EXPECT_FALSE tests through the optional's bool conversion.
    EXPECT_EQ(ZunoCreditsError::insufficientCredits(7).availableMicros(), 7);
    EXPECT_FALSE(ZunoCreditsError::insufficientCredits(std::nullopt).availableMicros());
    // Two separately built server errors with the same status and text compare equal, so equality
    // is by value and not by identity.
    EXPECT_EQ(ZunoCreditsError::serverError(401, QStringLiteral("x")),
        ZunoCreditsError::serverError(401, QStringLiteral("x")));
}

TEST(ZunoCreditsError, EqualOnlyWhenEveryFieldIs)
{
    // Equal values compare equal both for a kind with a payload and for a kind without one.
    EXPECT_EQ(ZunoCreditsError::insufficientCredits(42), ZunoCreditsError::insufficientCredits(42));
    EXPECT_EQ(ZunoCreditsError::notSignedIn(), ZunoCreditsError::notSignedIn());

    // field names the one thing that differs between the two errors and is streamed into the
    // failure message.
    struct Case {
        const char *field;
        ZunoCreditsError one;
        ZunoCreditsError other;
    };
    // The 0 versus nullopt case makes sure an unknown balance is not treated as a zero balance.
    // The two message cases differ only in letter case, so the text comparison must be
    // case-sensitive.
    const Case cases[] = {
        { "kind", ZunoCreditsError::signInFailed(QStringLiteral("/a")),
            ZunoCreditsError::tokenNotSaved(QStringLiteral("/a")) },
        { "kind without a value", ZunoCreditsError::notSignedIn(), ZunoCreditsError::unauthorized() },
        { "reason",
            ZunoCreditsError::tokenNotRemoved(QStringLiteral("/a"), ZunoWords::verbatim(QStringLiteral("x"))),
            ZunoCreditsError::tokenNotRemoved(
                QStringLiteral("/a"), ZunoWords::verbatim(QStringLiteral("y"))) },
        { "availableMicros", ZunoCreditsError::insufficientCredits(42),
            ZunoCreditsError::insufficientCredits(43) },
        { "availableMicros, one unknown", ZunoCreditsError::insufficientCredits(0),
            ZunoCreditsError::insufficientCredits(std::nullopt) },
        { "status", ZunoCreditsError::serverError(502, QStringLiteral("Bad gateway")),
            ZunoCreditsError::serverError(503, QStringLiteral("Bad gateway")) },
        { "message", ZunoCreditsError::serverError(502, QStringLiteral("Bad gateway")),
            ZunoCreditsError::serverError(502, QStringLiteral("Bad Gateway")) },
    };
    for (const Case &c : cases) {
        // Both orders are checked, so a comparison that is not symmetric also fails.
        EXPECT_FALSE(c.one == c.other) << "differs only in " << c.field;
        EXPECT_FALSE(c.other == c.one) << "differs only in " << c.field;
    }
}
