// Qt's values in failed expectations print as text, in every test binary (the test support's printers).
#include "ZunoAppVersion.h"
#include "ZunoCreditsError.h"
#include "ZunoLanguage.h"
#include "ZunoLogEntry.h"
#include "ZunoSemVer.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QKeySequence>
#include <QMargins>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Enumerations of the global namespace and its classes, as the code base's are (ADL finds the printer
// there, not in an anonymous namespace).
enum class ZunoPrintersPlainKind { first, second };

// The printed name of a nested enumeration keeps its class: Nested::c is the third enumerator, so
// the row expects "ZunoPrintersHolder::Nested(2)".
struct ZunoPrintersHolder {
    enum class Nested { a, b, c };
};

enum class ZunoPrintersNamedKind { alpha, beta };

// Declared in the global namespace beside its enumeration, so PrintToString uses it instead of the
// name-and-number form the other enumerations get.
std::ostream &operator<<(std::ostream &out, ZunoPrintersNamedKind kind)
{
    // With two enumerators, any value other than alpha prints "beta".
    return out << (kind == ZunoPrintersNamedKind::alpha ? "alpha" : "beta");
}

TEST(ZunoTestPrinters, QtValuesPrintAsText)
{
    // Each row holds text already printed, so every PrintToString call runs while the array is
    // built, before the first expectation.
    const struct {
        const char *name;
        std::string printed;
        // Compared whole: a value printed in quotes must also escape its text, e.g. a"b and a
        // newline come out as "a\"b\n" inside the quotes.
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
        { "a QColor", ::testing::PrintToString(QColor(255, 111, 97)), "QColor(255, 111, 97, 255)" },
        { "a QSize", ::testing::PrintToString(QSize(1280, 720)), "QSize(1280, 720)" },
        { "a QPoint", ::testing::PrintToString(QPoint(3, -4)), "QPoint(3, -4)" },
        { "a QRect", ::testing::PrintToString(QRect(1, 2, 30, 40)), "QRect(1, 2 30x40)" },
        { "a QRectF", ::testing::PrintToString(QRectF(0.5, 2, 3, 4)), "QRectF(0.5, 2 3x4)" },
        { "a QDateTime", ::testing::PrintToString(QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)),
            "QDateTime(2026-01-01T12:00:00.000Z)" },
        { "a QUuid",
            ::testing::PrintToString(QUuid(QStringLiteral("{6f1a6b3e-0000-4000-8000-000000000001}"))),
            "QUuid(6f1a6b3e-0000-4000-8000-000000000001)" },
        { "an empty QImage", ::testing::PrintToString(QImage()), "QImage()" },
        { "QMargins", ::testing::PrintToString(QMargins(1, 2, 3, 4)), "QMargins(1, 2, 3, 4)" },
        { "a QKeySequence", ::testing::PrintToString(QKeySequence(QStringLiteral("Ctrl+S"))),
            "QKeySequence(\"Ctrl+S\")" },
        { "a QPen", ::testing::PrintToString(QPen(QColor(1, 2, 3), 2)),
            "QPen(QColor(1, 2, 3, 255), width 2, style 1)" },
        { "an enumeration", ::testing::PrintToString(ZunoPrintersPlainKind::second),
            "ZunoPrintersPlainKind(1)" },
        { "a nested enumeration", ::testing::PrintToString(ZunoPrintersHolder::Nested::c),
            "ZunoPrintersHolder::Nested(2)" },
        { "an enumeration with its own operator<<", ::testing::PrintToString(ZunoPrintersNamedKind::beta),
            "beta" },
        { "an enumeration with a raw value", ::testing::PrintToString(ZunoLanguage::tr),
            "ZunoLanguage(\"tr\")" },
    };
    // EXPECT_EQ rather than ASSERT_EQ, so one mismatched row still lets every later row report,
    // each failure tagged with its row's name.
    for (const auto &row : rows)
        EXPECT_EQ(row.printed, row.expected) << row.name;
}

// ZunoKit's own values print their text, never their bytes.
TEST(ZunoTestPrinters, ZunoKitValuesPrintAsText)
{
    // Only category and message are set; the row checks that the message shows quoted, as
    // "opened".
    ZunoLogEntry entry;
    entry.category = QStringLiteral("camera");
    entry.message = QStringLiteral("opened");
    const struct {
        const char *name;
        std::string printed;
        // A substring, not the whole printed text: only the part each value must show is pinned.
        const char *holds;
    } rows[] = {
        { "a version",
            ::testing::PrintToString(ZunoAppVersion { QStringLiteral("1.2.3"), QStringLiteral("45") }),
            "1.2.3" },
        { "a semantic version", ::testing::PrintToString(ZunoSemVer::parse(QStringLiteral("2.0.1"))),
            "2.0.1" },
        { "a log entry", ::testing::PrintToString(entry), "\"opened\"" },
        { "a credits error",
            ::testing::PrintToString(ZunoCreditsError::serverError(500, QStringLiteral("gateway down"))),
            "gateway down" },
    };
    for (const auto &row : rows) {
        // "-byte object" is what Google Test prints for a type without a printer, its raw bytes;
        // the second check fails if that fallback is used.
        EXPECT_THAT(row.printed, ::testing::HasSubstr(row.holds)) << row.name;
        EXPECT_THAT(row.printed, ::testing::Not(::testing::HasSubstr("-byte object"))) << row.name;
    }
}

// An image prints its size and format, not its bytes.
TEST(ZunoTestPrinters, AnImagePrintsItsSize)
{
    // Only the prefix is checked; the format's name after the comma is not pinned.
    EXPECT_THAT(
        ::testing::PrintToString(QImage(4, 3, QImage::Format_ARGB32)), ::testing::StartsWith("QImage(4x3, "));
}

// Text beyond ASCII is shown as text as well as in bytes.
TEST(ZunoTestPrinters, TurkishTextShowsAsText)
{
    // Only the "As Text" part is checked; the escaped form printed beside it is left free.
    EXPECT_THAT(::testing::PrintToString(QStringLiteral("Kaydı durdur")),
        ::testing::HasSubstr("As Text: \"Kaydı durdur\""));
}

TEST(ZunoTestPrinters, AFailedComparisonNamesBothTexts)
{
    // EXPECT_NONFATAL_FAILURE expects the inner EXPECT_EQ to fail and its message to hold the
    // given substring; one substring per check, so two calls make sure both sides, "5" and "6",
    // are shown on a "Which is:" line.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("5"), QStringLiteral("6")), "Which is: \"5\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("5"), QStringLiteral("6")), "Which is: \"6\"");
}
