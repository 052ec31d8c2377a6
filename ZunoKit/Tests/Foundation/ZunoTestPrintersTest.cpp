// Qt's values in failed expectations print as text, in every test binary (the test support's printers).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

TEST(ZunoTestPrinters, QtValuesPrintAsText)
{
    const struct {
        const char *name;
        std::string printed;
        std::string expected;
    } rows[] = {
        { "a QString", ::testing::PrintToString(QStringLiteral("5 WPM")), "\"5 WPM\"" },
        { "an empty QString", ::testing::PrintToString(QString()), "\"\"" },
        { "a QString with a quote and a line", ::testing::PrintToString(QStringLiteral("a\"b\n")),
            "\"a\\\"b\\n\"" },
        { "a QByteArray", ::testing::PrintToString(QByteArray("GET /")), "\"GET /\"" },
        { "a QStringList", ::testing::PrintToString(QStringList { QStringLiteral("a"), QStringLiteral("b") }),
            "{ \"a\", \"b\" }" },
        { "a QUrl", ::testing::PrintToString(QUrl(QStringLiteral("http://127.0.0.1:8080/x"))),
            "QUrl(\"http://127.0.0.1:8080/x\")" },
        { "a QVariant of text", ::testing::PrintToString(QVariant(QStringLiteral("on"))),
            "QVariant(QString, \"on\")" },
        { "a QVariant of a number", ::testing::PrintToString(QVariant(42)), "QVariant(int, \"42\")" },
        { "an empty QVariant", ::testing::PrintToString(QVariant()), "QVariant()" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.printed, row.expected) << row.name;
}

// Text beyond ASCII is shown as text as well as in bytes.
TEST(ZunoTestPrinters, TurkishTextShowsAsText)
{
    EXPECT_THAT(::testing::PrintToString(QStringLiteral("Kaydı durdur")),
        ::testing::HasSubstr("As Text: \"Kaydı durdur\""));
}

TEST(ZunoTestPrinters, AFailedComparisonNamesBothTexts)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("5"), QStringLiteral("6")), "Which is: \"5\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("5"), QStringLiteral("6")), "Which is: \"6\"");
}
