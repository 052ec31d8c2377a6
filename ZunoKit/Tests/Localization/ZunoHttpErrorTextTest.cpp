/*
 * Checks that ZunoHttpErrorText::description renders each ZunoHttpError kind in English or
 * Turkish, while the error's own what() stays English. The Turkish never carries the transport's
 * message and shows only its code when one was given.
 */
#include "ZunoHttpErrorText.h"

#include <gtest/gtest.h>

using Kind = ZunoHttpError::Kind;

TEST(ZunoHttpErrorText, DescribesEachKindInTheGivenLanguageAndLogsInEnglish)
{
    const ZunoHttpError other(Kind::other, QStringLiteral("boom"));
    EXPECT_EQ(ZunoHttpErrorText::description(other, ZunoLanguage::en),
        QStringLiteral("A network error occurred: boom"));
    // The transport's own words are English: the Turkish gives its number instead, where it has one.
    EXPECT_EQ(
        ZunoHttpErrorText::description(other, ZunoLanguage::tr), QStringLiteral("Bir ağ hatası oluştu."));
    // With the same message and a code of 56, the Turkish keeps its sentence and appends the code
    // in parentheses before the full stop.
    EXPECT_EQ(ZunoHttpErrorText::description(
                  ZunoHttpError(Kind::other, QStringLiteral("boom"), 56), ZunoLanguage::tr),
        QStringLiteral("Bir ağ hatası oluştu (hata kodu 56)."));
    EXPECT_EQ(ZunoHttpErrorText::description(ZunoHttpError(Kind::timedOut), ZunoLanguage::tr),
        QStringLiteral("İstek zaman aşımına uğradı."));
    EXPECT_EQ(ZunoHttpErrorText::description(ZunoHttpError(Kind::insecureRedirect), ZunoLanguage::tr),
        QStringLiteral("Sunucu güvenli bir https adresinden güvensiz bir http adresine yönlendirdi; "
                       "yönlendirme reddedildi."));
    // what() takes no language, so log output is English whatever language the descriptions use.
    EXPECT_STREQ(ZunoHttpError(Kind::cancelled).what(), "The request was cancelled.");
}
