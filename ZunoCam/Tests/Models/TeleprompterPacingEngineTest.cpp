/*
 * Tests the teleprompter pacing engine: its word count, the reading time and scroll speed derived
 * from that count, the progress estimate built on both, and the voice gate that each engine
 * instance holds as state. The static functions are checked against worked numbers and bounded
 * inputs. Overloads that take a text are checked against those that take an already made count,
 * and a shared call counter proves that the count overloads never count again. The gate tests
 * drive one instance tick by tick, because opening, the silence hold and closing depend on the
 * order of calls.
 */
#include "TeleprompterPacingEngine.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// These stand for hand-edited settings: each function under test must turn them into a finite,
// bounded result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds count distinct words joined by single spaces, so words(3) is "word0 word1 word2"; a count
// of 0 gives an empty string.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

// Short form of the static scroll velocity, with arguments in the order pace (words per minute),
// font size, panel width.
double velocity(double pace, double font, double width)
{
    return TeleprompterPacingEngine::scrollVelocityPointsPerSecond(pace, font, width);
}

} // namespace

TEST(TeleprompterPacingWordCount, CountsRunsOfNonSeparatorCharacters)
{
    // Separators follow Unicode White_Space, so U+00A0 and U+3000 split words but a zero-width
    // space does not; a joiner or combining mark right after a separator does not start a word.
    const std::vector<std::tuple<const char *, QString, qint64>> cases = {
        { "empty", QString(), 0 },
        { "separators only", QStringLiteral(" \t\n\r\n \u000B\u000C "), 0 },
        { "padded, several spaces and a line break", QStringLiteral("  one   \n two  "), 2 },
        { "lone dash is a word", QStringLiteral("wait - what"), 3 },
        { "hyphenated word and punctuation", QStringLiteral("well-known, really!"), 2 },
        { "no-break space separates", QStringLiteral("no\u00A0break"), 2 },
        { "other White_Space separators", QStringLiteral("a\u1680b\u2007c\u202Fd\u205Fe\u3000f"), 6 },
        { "line and paragraph separators", QStringLiteral("line\u2028sep\u2029para\u0085next"), 4 },
        { "zero-width space is not white space", QStringLiteral("a\u200Bb"), 1 },
        { "mixed scripts", QString::fromUtf8("Merhaba dünya, 你好世界 مرحبا بالعالم Привет"), 6 },
        { "paragraphs", QString::fromUtf8("Günaydın!\n\nBugün demo var.\r\nHazır mısınız?"), 6 },
        { "combining mark stays in its word", QStringLiteral("e\u0301clair cafe\u0301"), 2 },
        { "joiner after a space belongs to the separator", QStringLiteral("go \u200D now"), 2 },
        { "mark after a space belongs to the separator", QStringLiteral("go \u0301 now"), 2 },
        { "emoji sequences",
            QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 and \U0001F1F9\U0001F1F7"), 3 },
    };
    // The row's name is streamed with any failure so the failing case can be found.
    for (const auto &[name, text, expected] : cases)
        EXPECT_EQ(TeleprompterPacingEngine::wordCount(text), expected) << name;
}

// Text below U+0300 is counted a code unit at a time, the rest by the boundary finder. A word that
// lies beyond the BMP sends any text through the finder, so each text is counted both ways.
TEST(TeleprompterPacingWordCount, LatinTextCountsAsTheBoundaryFinderCountsIt)
{
    // Latin letters, punctuation, each kind of separator, controls, and characters on both sides
    // of U+0300, so random texts cross the point where counting switches paths.
    const std::vector<char16_t> alphabet = { u'a', u'Z', u'7', u'-', u',', u'!', u'\'', u' ', u' ', u'\t',
        u'\n', u'\r', u'\v', u'\f', 0x0085, 0x00A0, 0x00AD, 0x00A9, 0x00FC, 0x011F, 0x0131, 0x0130, 0x015F,
        0x02FF, 0x0001, 0x007F, 0x0301, 0x200D, 0x2028, 0x3000 };
    // A fixed seed makes the 3000 texts the same on every run.
    std::mt19937 random(96);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    // A space and then a character beyond the BMP: appending it pushes the whole text through the
    // boundary finder and adds exactly one word, so the two counts differ by one only if both
    // paths agree.
    const QString wave = QString::fromUtf8(" \U0001F44B");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i)
            text += QChar(alphabet[pick(random)]);
        // "\r\n" is one cluster: make sure it occurs.
        if (round % 5 == 0)
            text.insert(text.size() / 2, QStringLiteral("x\r\ny"));
        EXPECT_EQ(
            TeleprompterPacingEngine::wordCount(text) + 1, TeleprompterPacingEngine::wordCount(text + wave))
            << text.toStdString();
    }
}

TEST(TeleprompterPacingWordCount, EveryCountIsCounted)
{
    // The call counter is shared across the process, so the test measures a difference rather than
    // an absolute value; the text overload of estimatedReadingSeconds makes one count, which gives
    // 3.
    const quint64 before = TeleprompterPacingEngine::wordCountCalls();
    TeleprompterPacingEngine::wordCount(QStringLiteral("one two"));
    TeleprompterPacingEngine::wordCount(QString());
    TeleprompterPacingEngine::estimatedReadingSeconds(QStringLiteral("one"), 135);
    EXPECT_EQ(TeleprompterPacingEngine::wordCountCalls() - before, 3u);
    // From a count already made, nothing is counted again.
    TeleprompterPacingEngine::estimatedReadingSeconds(qint64(2), 135);
    // The count overloads of reading time and progress take the count as given, so the difference
    // stays at 3.
    TeleprompterPacingEngine::estimatedProgress(10, qint64(2), 135, 24, 560);
    EXPECT_EQ(TeleprompterPacingEngine::wordCountCalls() - before, 3u);
}

TEST(TeleprompterPacingReadingTime, ACountedTextReadsAsItsText)
{
    for (const QString &text :
        { QString(), words(1), words(270), QString::fromUtf8("Günaydın, dünya!\n\nİyi günler.") }) {
        const qint64 count = TeleprompterPacingEngine::wordCount(text);
        // A pace of 0 falls under the reading floor and 1000 lies above any scroll bound; both
        // overloads must still agree.
        for (const double pace : { 0.0, 135.0, 1000.0 }) {
            EXPECT_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(count, pace),
                TeleprompterPacingEngine::estimatedReadingSeconds(text, pace));
            EXPECT_EQ(TeleprompterPacingEngine::estimatedProgress(120, count, pace, 24, 560),
                TeleprompterPacingEngine::estimatedProgress(120, text, pace, 24, 560));
        }
    }
}

TEST(TeleprompterPacingReadingTime, WordsOverPaceWithAFloorOfForty)
{
    // 270 words at 135 a minute take 2 minutes; 100 words at 20 read at the floor of 40, so 100 /
    // 40 × 60 = 150 s; a pace of 1000 is not capped, so 100 / 1000 × 60 = 6 s.
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(words(270), 135), 120);
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(words(100), 20), 150);
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(words(100), 1000), 6);
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(QString(), 135), 0);
    // A hand-edited pace: NaN reads at the floor, infinity takes no time; never NaN.
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(words(100), kNaN), 150);
    EXPECT_DOUBLE_EQ(TeleprompterPacingEngine::estimatedReadingSeconds(words(100), kInfinity), 0);
}

TEST(TeleprompterPacingVelocity, DefaultsScrollAtAbout10Point869)
{
    // Line height is font × 1.42, and a line holds 512 points of text in a 560 panel, at font ×
    // 0.54 a character and 5.6 characters a word: 34.08 points a line, about 7.05 words a line,
    // 2.25 words a second, so about 0.319 lines a second.
    EXPECT_NEAR(velocity(135, 24, 560), 10.869, 0.0005);
    // Line height × lines per second, spelled out: 34.08 × (2.25 ÷ (512 ÷ 12.96 ÷ 5.6)).
    EXPECT_DOUBLE_EQ(velocity(135, 24, 560), 24 * 1.42 * (135.0 / 60.0 / (512.0 / (24 * 0.54) / 5.6)));
}

TEST(TeleprompterPacingVelocity, InputsAreBoundedLikeTheirLimits)
{
    // Each pair must match: pace is held to 50..320, font to 14..56 and width to at least 288; NaN
    // takes the lower bound and an infinite pace the upper one.
    const std::vector<std::tuple<const char *, double, double>> same = {
        { "pace 400 like 320", velocity(400, 24, 560), velocity(320, 24, 560) },
        { "pace 10 like 50", velocity(10, 24, 560), velocity(50, 24, 560) },
        { "font 80 like 56", velocity(135, 80, 560), velocity(135, 56, 560) },
        { "font 8 like 14", velocity(135, 8, 560), velocity(135, 14, 560) },
        { "width 200 like 288", velocity(135, 24, 200), velocity(135, 24, 288) },
        { "NaN pace like 50", velocity(kNaN, 24, 560), velocity(50, 24, 560) },
        { "infinite pace like 320", velocity(kInfinity, 24, 560), velocity(320, 24, 560) },
        { "NaN font like 14", velocity(135, kNaN, 560), velocity(135, 14, 560) },
        { "NaN width like 288", velocity(135, 24, kNaN), velocity(135, 24, 288) },
        { "negative width like 288", velocity(135, 24, -1e300), velocity(135, 24, 288) },
    };
    for (const auto &[name, actual, expected] : same)
        EXPECT_DOUBLE_EQ(actual, expected) << name;
    // Because 319 and 320 differ, the upper bound is exactly 320 and no lower.
    EXPECT_NE(velocity(319, 24, 560), velocity(320, 24, 560));

    // A narrow panel with a large font is held at 18 characters (about 3.214 words) a line.
    EXPECT_DOUBLE_EQ(velocity(120, 56, 288), 56 * 1.42 * (2.0 / (18 / 5.6)));
    // An infinite width still gives a finite velocity.
    EXPECT_TRUE(std::isfinite(velocity(135, 24, kInfinity)));
}

TEST(TeleprompterPacingProgress, OffsetOverTotalDistanceClampedToOne)
{
    const QString text = words(270);
    // 270 words at 135 take 120 s, so this is the distance scrolled over the whole text at the
    // default settings.
    const double total = velocity(135, 24, 560) * 120;
    const auto progress = [&](double offset, const QString &script) {
        return TeleprompterPacingEngine::estimatedProgress(offset, script, 135, 24, 560);
    };
    EXPECT_EQ(progress(0, text), 0);
    // Progress is the offset over that distance, so a quarter of it gives 0.25.
    EXPECT_DOUBLE_EQ(progress(total / 4, text), 0.25);
    EXPECT_EQ(progress(total * 2, text), 1);
    // Negative and NaN offsets read as no progress; an offset past the end reads as 1.
    EXPECT_EQ(progress(-50, text), 0);
    EXPECT_EQ(progress(kNaN, text), 0);
    // No text: no distance, the offset itself clamped.
    EXPECT_DOUBLE_EQ(progress(0.4, QString()), 0.4);
    // Whitespace alone counts as no text, so the offset -1 is clamped to 0.
    EXPECT_EQ(progress(5, QString()), 1);
    EXPECT_EQ(progress(-1, QStringLiteral(" \n ")), 0);
}

TEST(TeleprompterPacingVoiceGate, StartsClosedAndOpensOnTheFirstLoudTick)
{
    // A new engine has a closed gate, no hold and a release hold of 0.55 s.
    TeleprompterPacingEngine engine;
    EXPECT_FALSE(engine.isVoiceGateOpen());
    EXPECT_EQ(engine.silenceHoldSeconds(), 0);
    EXPECT_EQ(engine.releaseHoldDuration(), 0.55);

    // Closed and quiet: closed however long the silence, hold untouched.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(engine.evaluateVoiceGate(0.01, 0.045, 0.1));
    // Quiet ticks on a closed gate leave the hold at 0, so silence before speech never counts
    // toward closing.
    EXPECT_EQ(engine.silenceHoldSeconds(), 0);

    // A level equal to the threshold opens the gate: the comparison is inclusive.
    EXPECT_TRUE(engine.evaluateVoiceGate(0.045, 0.045, 1.0 / 60));
    EXPECT_TRUE(engine.isVoiceGateOpen());
}

TEST(TeleprompterPacingVoiceGate, ClosesAfterHoldOf055Seconds)
{
    TeleprompterPacingEngine engine;
    // One loud tick opens the gate, then five quiet tenths add up to a 0.5 s hold, still short of
    // 0.55.
    engine.evaluateVoiceGate(0.2, 0.045, 0.1);
    for (int tick = 1; tick <= 5; ++tick)
        EXPECT_TRUE(engine.evaluateVoiceGate(0.0, 0.045, 0.1)) << "tick " << tick;
    EXPECT_NEAR(engine.silenceHoldSeconds(), 0.5, 1e-12);

    // One loud tick starts the hold again.
    EXPECT_TRUE(engine.evaluateVoiceGate(0.3, 0.045, 0.1));
    // A loud tick resets the hold to 0 while the gate stays open.
    EXPECT_EQ(engine.silenceHoldSeconds(), 0);
    for (int tick = 1; tick <= 5; ++tick)
        EXPECT_TRUE(engine.evaluateVoiceGate(0.0, 0.045, 0.1)) << "tick " << tick;
    // The sixth quiet tenth brings the hold to 0.6, past 0.55, so the gate closes; the hold keeps
    // its last value rather than resetting.
    EXPECT_FALSE(engine.evaluateVoiceGate(0.0, 0.045, 0.1));
    EXPECT_FALSE(engine.isVoiceGateOpen());
    EXPECT_NEAR(engine.silenceHoldSeconds(), 0.6, 1e-12);

    // Exactly 0.55 closes.
    TeleprompterPacingEngine exact;
    // A loud tick with a zero step opens the gate without adding time, so 0.5 and then 0.05 reach
    // the 0.55 hold exactly.
    exact.evaluateVoiceGate(1, 0.045, 0);
    EXPECT_TRUE(exact.evaluateVoiceGate(0, 0.045, 0.5));
    EXPECT_FALSE(exact.evaluateVoiceGate(0, 0.045, 0.05));
}

TEST(TeleprompterPacingVoiceGate, ThresholdIsClampedToItsRange)
{
    // Each case uses a new engine, so only the first tick matters: the threshold is clamped to
    // 0.005..0.5 before the comparison, NaN taking the lower bound and infinity the upper, and a
    // NaN level never opens the gate.
    const std::vector<std::tuple<const char *, double, double, bool>> cases = {
        // threshold given, level, gate opens
        { "0.001 acts as 0.005: below", 0.001, 0.004, false },
        { "0.001 acts as 0.005: at", 0.001, 0.005, true },
        { "0.9 acts as 0.5: below", 0.9, 0.49, false },
        { "0.9 acts as 0.5: at", 0.9, 0.5, true },
        { "within range: below", 0.2, 0.19, false },
        { "within range: at", 0.2, 0.2, true },
        { "NaN acts as 0.005", kNaN, 0.005, true },
        { "infinity acts as 0.5", kInfinity, 0.5, true },
        { "NaN level is silence", 0.045, kNaN, false },
    };
    for (const auto &[name, threshold, level, opens] : cases) {
        TeleprompterPacingEngine engine;
        EXPECT_EQ(engine.evaluateVoiceGate(level, threshold, 0.1), opens) << name;
    }
}

TEST(TeleprompterPacingVoiceGate, BadTimeStepsNeverBringClosingNearer)
{
    TeleprompterPacingEngine engine;
    // These two ticks open the gate and then hold 0.3 s of silence.
    engine.evaluateVoiceGate(1, 0.045, 0);
    engine.evaluateVoiceGate(0, 0.045, 0.3);
    // Negative, minus infinite, NaN and zero steps add nothing to the hold, so the gate stays open
    // at 0.3.
    for (double step : { -0.5, -kInfinity, kNaN, 0.0 }) {
        EXPECT_TRUE(engine.evaluateVoiceGate(0, 0.045, step));
        EXPECT_NEAR(engine.silenceHoldSeconds(), 0.3, 1e-12);
    }
    // A positive infinite step is counted as time and closes the gate at once.
    EXPECT_FALSE(engine.evaluateVoiceGate(0, 0.045, kInfinity));
}

TEST(TeleprompterPacingVoiceGate, ResetClosesAndCopiesAreIndependent)
{
    TeleprompterPacingEngine engine;
    engine.evaluateVoiceGate(1, 0.045, 0);
    engine.evaluateVoiceGate(0, 0.045, 0.2);
    // Copying takes the gate state by value: resetting the original closes it and zeroes its hold,
    // while the copy stays open with 0.2 s.
    const TeleprompterPacingEngine copy = engine;

    engine.resetGate();
    EXPECT_FALSE(engine.isVoiceGateOpen());
    EXPECT_EQ(engine.silenceHoldSeconds(), 0);
    EXPECT_TRUE(copy.isVoiceGateOpen());
    EXPECT_NEAR(copy.silenceHoldSeconds(), 0.2, 1e-12);
}
