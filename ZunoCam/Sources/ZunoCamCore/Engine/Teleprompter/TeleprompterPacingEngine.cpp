#include "TeleprompterPacingEngine.h"

#include "CamSaturating.h"

#include <QTextBoundaryFinder>

#include <atomic>
#include <optional>

namespace {

constexpr double kLowestReadingPace = 40;
constexpr double kLowestScrollPace = 50;
constexpr double kHighestScrollPace = 320;
constexpr double kSmallestFont = 14;
constexpr double kLargestFont = 56;
constexpr double kHorizontalTextInset = 48;
constexpr double kNarrowestTextWidth = 240;
constexpr double kLineHeightFactor = 1.42;
constexpr double kCharacterWidthFactor = 0.54;
constexpr double kFewestCharactersPerLine = 18;
constexpr double kAverageWordLength = 5.6;
constexpr double kLowestThreshold = 0.005;
constexpr double kHighestThreshold = 0.5;

std::atomic<quint64> countedTexts { 0 };

// White_Space (Unicode PropList) plus the line breaks, which it already contains.
bool isSeparator(char32_t codePoint)
{
    switch (codePoint) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

char32_t codePointAt(const QString &text, qsizetype index)
{
    const QChar first = text.at(index);
    if (first.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(index + 1));
    return first.unicode();
}

// Below U+0300 no code unit joins the one before it into a cluster (marks, joiners, surrogates and
// the scripts with clusters all lie above), except LF after CR, and both are separators: there the
// runs of code units are the runs of clusters. None when the text holds a code unit from U+0300 up.
std::optional<qint64> wordCountBelowCombiningMarks(const QString &text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x0300)
            return std::nullopt;
        const bool separator = isSeparator(unit);
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

} // namespace

qint64 TeleprompterPacingEngine::wordCount(const QString &text)
{
    countedTexts.fetch_add(1, std::memory_order_relaxed);
    if (text.isEmpty())
        return 0;
    // Latin, Turkish and the like are counted a code unit at a time, several times faster than by the
    // boundary finder, which gives the same count there.
    if (const std::optional<qint64> words = wordCountBelowCombiningMarks(text))
        return *words;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qint64 words = 0;
    bool inWord = false;
    qsizetype start = 0;
    // Each cluster counts by its first code point: a combining mark or joiner after a space stays
    // part of the separator and does not start a word of its own.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0 && start < text.size();
         start = end, end = graphemes.toNextBoundary()) {
        const bool separator = isSeparator(codePointAt(text, start));
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

quint64 TeleprompterPacingEngine::wordCountCalls()
{
    return countedTexts.load(std::memory_order_relaxed);
}

double TeleprompterPacingEngine::estimatedReadingSeconds(const QString &text, double wordsPerMinute)
{
    return estimatedReadingSeconds(wordCount(text), wordsPerMinute);
}

double TeleprompterPacingEngine::estimatedReadingSeconds(qint64 words, double wordsPerMinute)
{
    const double pace = wordsPerMinute > kLowestReadingPace ? wordsPerMinute : kLowestReadingPace;
    return static_cast<double>(words) / pace * 60.0;
}

double TeleprompterPacingEngine::scrollVelocityPointsPerSecond(
    double wordsPerMinute, double fontSize, double panelWidth)
{
    const double pace = CamSaturating::clamped(wordsPerMinute, kLowestScrollPace, kHighestScrollPace);
    const double font = CamSaturating::clamped(fontSize, kSmallestFont, kLargestFont);
    const double insetWidth = panelWidth - kHorizontalTextInset;
    const double textWidth = insetWidth > kNarrowestTextWidth ? insetWidth : kNarrowestTextWidth;
    const double lineHeight = font * kLineHeightFactor;
    double charactersPerLine = textWidth / (font * kCharacterWidthFactor);
    if (charactersPerLine < kFewestCharactersPerLine)
        charactersPerLine = kFewestCharactersPerLine;
    const double wordsPerLine = charactersPerLine / kAverageWordLength;
    return lineHeight * ((pace / 60.0) / wordsPerLine);
}

double TeleprompterPacingEngine::estimatedProgress(
    double scrollOffset, const QString &text, double wordsPerMinute, double fontSize, double panelWidth)
{
    return estimatedProgress(scrollOffset, wordCount(text), wordsPerMinute, fontSize, panelWidth);
}

double TeleprompterPacingEngine::estimatedProgress(
    double scrollOffset, qint64 words, double wordsPerMinute, double fontSize, double panelWidth)
{
    const double total = scrollVelocityPointsPerSecond(wordsPerMinute, fontSize, panelWidth)
        * estimatedReadingSeconds(words, wordsPerMinute);
    const double progress = total < 1 ? scrollOffset : scrollOffset / total;
    return CamSaturating::clamped(progress, 0, 1);
}

bool TeleprompterPacingEngine::evaluateVoiceGate(double rmsLevel, double threshold, double deltaTime)
{
    const double bounded = CamSaturating::clamped(threshold, kLowestThreshold, kHighestThreshold);
    if (rmsLevel >= bounded) {
        m_isVoiceGateOpen = true;
        m_silenceHoldSeconds = 0;
        return true;
    }
    if (!m_isVoiceGateOpen)
        return false;
    // A negative or NaN step never brings the gate closer to closing.
    m_silenceHoldSeconds += deltaTime > 0 ? deltaTime : 0;
    if (m_silenceHoldSeconds >= kReleaseHoldDuration)
        m_isVoiceGateOpen = false;
    return m_isVoiceGateOpen;
}

void TeleprompterPacingEngine::resetGate()
{
    m_isVoiceGateOpen = false;
    m_silenceHoldSeconds = 0;
}
