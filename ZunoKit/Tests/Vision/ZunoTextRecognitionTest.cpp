/*
 * These tests cover text recognition through ZunoVisionServices::recognizeText. A fake recogniser
 * checks the retry order. The first attempt runs at the asked level without the processor-only
 * flag, the second at the same level with it, and the third fast with it. Retries stop at the
 * first attempt that returns, and if all three throw, the third attempt's error reaches the
 * caller. The other tests call recognizeText without a recogniser on rendered images. They cover
 * language-code mapping, English and Turkish lines with normalised bottom-left-origin boxes, blank
 * and bad input, concurrent calls and the top-down order of two lines.
 */
#include "ZunoAwait.h"
#include "ZunoTesseractTextRecognizer.h"
#include "ZunoVisionError.h"
#include "ZunoVisionServices.h"
#include "ZunoVisionTestImages.h"

#include <QFont>
#include <QPainter>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

using Level = ZunoTextRecognitionLevel;

// One recorded attempt; the defaulted == lets vectors of calls be compared in EXPECT_EQ.
struct Call {
    Level level;
    bool cpuOnly;
    friend bool operator==(const Call &, const Call &) = default;
};

// A recogniser whose attempts (numbered from 1) fail as told; a successful attempt reports its
// number and level as its only line, or no line at all when told to find nothing.
class FakeRecognizer : public ZunoTextRecognizer {
public:
    // failing holds the attempt numbers, counted from 1, that throw.
    FakeRecognizer(std::set<int> failing, bool findsNothing = false)
        : m_failing(std::move(failing))
        , m_findsNothing(findsNothing)
    {
    }

    ZunoOCRResult recognize(
        const QImage &, const QStringList &languages, Level level, bool cpuOnly) const override
    {
        // Every attempt must receive the caller's language list unchanged.
        EXPECT_EQ(languages, QStringList({ "en-US", "tr-TR" }));
        // Recorded before any throw, so failed attempts are counted too.
        m_calls.push_back({ level, cpuOnly });
        const int attempt = int(m_calls.size());
        if (m_failing.count(attempt))
            throw ZunoVisionError("fake", attempt, QStringLiteral("attempt %1 failed").arg(attempt));
        if (m_findsNothing)
            return {};
        const QString text
            = QStringLiteral("attempt %1 %2").arg(attempt).arg(level == Level::fast ? "fast" : "accurate");
        return ZunoOCRResult({ ZunoOCRLine(text, QRectF(0, 0, 1, 1), 1.0f) });
    }

    const std::vector<Call> &calls() const { return m_calls; }

private:
    std::set<int> m_failing;
    bool m_findsNothing;
    // mutable because recognize is const but must record each call.
    mutable std::vector<Call> m_calls;
};

QString simplified(const QString &text)
{
    // Collapses runs of whitespace to single spaces and trims both ends.
    return text.simplified();
}

} // namespace

TEST(ZunoVisionServicesText, TriesThreeTimesAndStopsAtTheFirstSuccess)
{
    struct Case {
        const char *name;
        bool accurate;
        std::set<int> failing;
        bool findsNothing;
        std::vector<Call> calls;
        QString fullText; // empty: an error is expected
        int errorCode;
    };
    // With failing {1, 2} and accurate asked, attempts run accurate, then accurate with the
    // processor-only flag, then fast with it; the third returns "attempt 3 fast".
    const Case cases[] = {
        { "first succeeds without text", true, {}, true, { { Level::accurate, false } }, "", 0 },
        { "first succeeds", false, {}, false, { { Level::fast, false } }, "attempt 1 fast", 0 },
        { "second succeeds: same level, processor only", true, { 1 }, false,
            { { Level::accurate, false }, { Level::accurate, true } }, "attempt 2 accurate", 0 },
        { "third succeeds: fast even when accurate was asked", true, { 1, 2 }, false,
            { { Level::accurate, false }, { Level::accurate, true }, { Level::fast, true } },
            "attempt 3 fast", 0 },
        { "fast throughout", false, { 1, 2 }, false,
            { { Level::fast, false }, { Level::fast, true }, { Level::fast, true } }, "attempt 3 fast", 0 },
        { "all fail: the third's error", true, { 1, 2, 3 }, false,
            { { Level::accurate, false }, { Level::accurate, true }, { Level::fast, true } }, "", 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recogniser per case restarts the attempt numbers at 1.
        FakeRecognizer recognizer(c.failing, c.findsNothing);
        const QStringList languages { "en-US", "tr-TR" };
        if (c.errorCode == 0) {
            const ZunoOCRResult result
                = ZunoVisionServices::recognizeText(QImage(), languages, c.accurate, recognizer);
            EXPECT_EQ(result.fullText(), c.fullText);
            EXPECT_EQ(result.lines.isEmpty(), c.findsNothing);
        } else {
            try {
                ZunoVisionServices::recognizeText(QImage(), languages, c.accurate, recognizer);
                // Reached only if recognizeText returned instead of throwing.
                ADD_FAILURE() << "no error thrown";
            } catch (const ZunoVisionError &error) {
                EXPECT_EQ(error.domain(), "fake");
                EXPECT_EQ(error.code(), c.errorCode);
            }
        }
        // Checked in both branches: the exact sequence also proves no attempt runs after a
        // success.
        EXPECT_EQ(recognizer.calls(), c.calls);
    }
}

// Matching ignores case and accepts "-" or "_". Three-letter codes pass through unchanged. Chinese
// chooses simplified or traditional from the script, and from region TW when no script is given.
// Unknown, empty or separator-only codes give no model.
TEST(ZunoTesseractTextRecognizer, MapsLanguageCodes)
{
    struct Case {
        QString code;
        std::optional<QString> model;
    };
    const Case cases[] = {
        { "en", "eng" },
        { "en-US", "eng" },
        { "en_GB", "eng" },
        { "EN-us", "eng" },
        { "eng", "eng" },
        { "tr", "tur" },
        { "tr-TR", "tur" },
        { "tur", "tur" },
        { "de-DE", "deu" },
        { "zh-Hans", "chi_sim" },
        { "zh-Hant-TW", "chi_tra" },
        { "zh-TW", "chi_tra" },
        { "xx", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZunoTesseractTextRecognizer::tesseractLanguage(c.code), c.model) << c.code.toStdString();

    // An empty list falls back to "eng"; "tr-TR" and "tr" both map to "tur", which appears once,
    // in first-seen order, joined by "+".
    EXPECT_EQ(ZunoTesseractTextRecognizer::tesseractLanguages({}), "eng");
    EXPECT_EQ(ZunoTesseractTextRecognizer::tesseractLanguages({ "tr-TR", "en-US", "tr" }), "tur+eng");
    try {
        // One unsupported code makes the whole list fail, and the message quotes that code as
        // given.
        ZunoTesseractTextRecognizer::tesseractLanguages({ "en", "xx-YY" });
        ADD_FAILURE() << "no error thrown";
    } catch (const ZunoVisionError &error) {
        EXPECT_EQ(error.domain(), ZunoVisionError::kEngineDomain);
        EXPECT_EQ(error.code(), ZunoVisionError::UnsupportedLanguage);
        EXPECT_EQ(error.localizedDescription(), "Unsupported recognition language \"xx-YY\".");
    }
}

TEST(ZunoVisionServicesText, ReadsRenderedEnglishAndTurkishLines)
{
    struct Case {
        const char *name;
        QString text;
        QStringList languages;
        QString family;
        bool accurate;
        bool transparent;
    };
    const QString english = "The quick brown fox jumps over the lazy dog";
    const QString turkish = QString::fromUtf8("Öğrenciler İstanbul'da güneşli bir sabah çay içti");
    const Case cases[] = {
        { "English, accurate", english, { "en-US" }, "DejaVu Sans", true, false },
        { "English, fast", english, { "en" }, "Inter", false, false },
        { "English on a transparent background", english, { "en-GB" }, "DejaVu Sans", true, true },
        { "Turkish, accurate", turkish, { "tr-TR" }, "DejaVu Sans", true, false },
        { "Turkish, Inter", turkish, { "tr", "en" }, "Inter", true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRect textRect;
        // Renders one line at 32 pixels and reports where the text was drawn through textRect.
        const QImage image = ZunoVisionTestImages::textLine(c.text, c.family, 32, c.transparent, &textRect);
        const ZunoOCRResult result = ZunoVisionServices::recognizeText(image, c.languages, c.accurate);
        ASSERT_EQ(result.lines.size(), 1) << result.fullText().toStdString();
        const ZunoOCRLine &line = result.lines.first();
        // Compared after collapsing whitespace runs and trimming.
        EXPECT_EQ(simplified(line.text), c.text) << line.text.toStdString();
        EXPECT_EQ(result.fullText(), line.text);
        EXPECT_GT(line.confidence, 0.5f);
        EXPECT_LE(line.confidence, 1.0f);

        // Normalised, origin at the bottom left: the line drawn near the top sits high up.
        const double w = image.width();
        const double h = image.height();
        // In an image 100 high, a textRect with bottom() 60 gives a normalised y of (100 - 60) /
        // 100 = 0.4.
        const QRectF expected(
            textRect.left() / w, (h - textRect.bottom()) / h, textRect.width() / w, textRect.height() / h);
        const QRectF box = line.boundingBox;
        // The horizontal edges must match within 0.03 of the width.
        EXPECT_NEAR(box.left(), expected.left(), 0.03);
        EXPECT_NEAR(box.right(), expected.right(), 0.03);
        EXPECT_GE(box.top(), expected.top() - 0.02); // bottom edge (y upwards)
        EXPECT_LE(box.bottom(), expected.bottom() + 0.02); // top edge
        // The box must cover at least 40% of the drawn height, so a thin box in the right place
        // still fails.
        EXPECT_GT(box.height(), expected.height() * 0.4);
    }
}

TEST(ZunoVisionServicesText, ImagesWithoutTextAndBadInput)
{
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A white image yields no lines rather than an error.
    EXPECT_TRUE(ZunoVisionServices::recognizeText(blank, { "en-US" }, true).lines.isEmpty());

    struct Case {
        const char *name;
        QImage image;
        QStringList languages;
        int code;
    };
    // A null image gives InvalidImage; an unknown code, or a code without model data, gives
    // UnsupportedLanguage, even as a second language.
    const Case cases[] = {
        { "no pixels", QImage(), { "en-US" }, ZunoVisionError::InvalidImage },
        { "unknown language", blank, { "en-US", "xx" }, ZunoVisionError::UnsupportedLanguage },
        { "language without data", blank, { "ja" }, ZunoVisionError::UnsupportedLanguage },
        { "secondary language without data", blank, { "en", "ko" }, ZunoVisionError::UnsupportedLanguage },
    };
    for (const Case &c : cases) {
        try {
            ZunoVisionServices::recognizeText(c.image, c.languages, true);
            ADD_FAILURE() << c.name << ": no error thrown";
        } catch (const ZunoVisionError &error) {
            EXPECT_EQ(error.domain(), ZunoVisionError::kEngineDomain) << c.name;
            EXPECT_EQ(error.code(), c.code) << c.name;
        }
    }
}

TEST(ZunoVisionServicesText, RunsOnSeveralThreadsAtOnce)
{
    const QString english = "Several threads read at once";
    // Rendered once and captured by value in each task.
    const QImage image = ZunoVisionTestImages::textLine(english, "DejaVu Sans", 28);
    QList<QFuture<QString>> futures;
    for (int i = 0; i < 4; ++i) {
        // Four tasks run at once, alternating accurate for even i and fast for odd i.
        futures.append(QtConcurrent::run([image, accurate = i % 2 == 0] {
            return ZunoVisionServices::recognizeText(image, { "en-US" }, accurate).fullText().simplified();
        }));
    }
    for (QFuture<QString> &future : futures) {
        // Waits up to 60000 ms each, and the ASSERT stops the test before result() is read from an
        // unfinished future.
        ASSERT_TRUE(zunoAwait(future, 60'000, "a recognition on a worker"));
        EXPECT_EQ(future.result(), english);
    }
}

TEST(ZunoVisionServicesText, ReadsLinesTopDownInTwoLanguages)
{
    const QString english = "Recording starts in three seconds";
    const QString turkish = QString::fromUtf8("Kayıt üç saniye içinde başlıyor");
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    QImage image(900, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // QPoint gives the baseline, so the two lines sit 120 pixels apart with white space
        // between them.
        painter.drawText(QPoint(40, 70), english);
        painter.drawText(QPoint(40, 190), turkish);
    }
    const ZunoOCRResult result = ZunoVisionServices::recognizeText(image, { "en-US", "tr-TR" }, true);
    ASSERT_EQ(result.lines.size(), 2) << result.fullText().toStdString();
    EXPECT_EQ(result.lines[0].text.simplified(), english);
    EXPECT_EQ(result.lines[1].text.simplified(), turkish);
    // fullText joins the lines in order with "\n".
    EXPECT_EQ(result.fullText(), result.lines[0].text + "\n" + result.lines[1].text);
    // With y upwards, the first (upper) line's box lies above the second's.
    EXPECT_GT(result.lines[1].boundingBox.top(), 0.0);
    // With y upwards, top() is the lower edge and bottom() the upper one, so the first line's
    // lower edge must lie above the second line's upper edge.
    EXPECT_GT(result.lines[0].boundingBox.top(), result.lines[1].boundingBox.bottom());
}
