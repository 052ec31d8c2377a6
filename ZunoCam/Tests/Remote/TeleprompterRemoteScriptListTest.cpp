// The remote's script list counts the words of a script only when its body is new to it, and stays
// right through every kind of change of the scripts.
#include "TeleprompterRemoteScriptList.h"
#include "RemoteWholeDump.h"
#include "TeleprompterPacingEngine.h"
#include "TeleprompterRemoteProtocol.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

using namespace TeleprompterRemoteProtocol;

namespace {

TeleprompterScript script(int number, const QString &body)
{
    return TeleprompterScript(QUuid::createUuid(), QStringLiteral("Script %1").arg(number), body,
        QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
}

// The same characters in storage of their own: what a reload or an import makes of a body.
QString unshared(const QString &text)
{
    return QString(text.constData(), text.size());
}

// What the list must hold, counted afresh.
QList<TeleprompterRemoteScriptSummary> expectedSummaries(const std::vector<TeleprompterScript> &scripts)
{
    QList<TeleprompterRemoteScriptSummary> list;
    for (const TeleprompterScript &s : scripts)
        list.append({ s.id.toString(QUuid::WithoutBraces).toUpper(), s.title,
            TeleprompterPacingEngine::wordCount(s.body) });
    return list;
}

} // namespace

TEST(TeleprompterRemoteScriptList, RecountsOnlyBodiesThatChangedAndStaysRight)
{
    std::vector<TeleprompterScript> scripts;
    for (int i = 0; i < 6; ++i)
        scripts.push_back(script(i, QStringLiteral("word ").repeated(10 + i)));
    TeleprompterRemoteScriptList list;

    struct Step {
        const char *name;
        std::function<void(std::vector<TeleprompterScript> &)> change;
        quint64 recounts;
    };
    const std::vector<Step> steps = {
        { "first update counts each script", [](auto &) {}, 6 },
        { "the same scripts again", [](auto &) {}, 0 },
        { "one body edited", [](auto &s) { s[2].body += QStringLiteral(" more words"); }, 1 },
        { "another body of the same length",
            [](auto &s) { s[3].body = unshared(s[3].body).replace(0, 4, QStringLiteral("a b ")); }, 1 },
        { "equal bodies in storage of their own (a reload, an import)",
            [](auto &s) {
                for (TeleprompterScript &each : s)
                    each.body = unshared(each.body);
            },
            0 },
        { "renamed", [](auto &s) { s[1].title = QStringLiteral("Renamed"); }, 0 },
        { "reordered", [](auto &s) { std::swap(s[0], s[5]); }, 0 },
        { "deleted", [](auto &s) { s.erase(s.begin() + 4); }, 0 },
        { "a new script in front", [](auto &s) { s.insert(s.begin(), script(9, QStringLiteral("new one"))); },
            1 },
        { "emptied", [](auto &s) { s[1].body.clear(); }, 1 },
        { "moved to the end with another body",
            [](auto &s) {
                TeleprompterScript back = s[2];
                s.erase(s.begin() + 2);
                back.body = QStringLiteral("different");
                s.push_back(back);
            },
            1 },
        { "two scripts sharing an id (a hand-edited document)",
            [](auto &s) {
                s[0].id = s[1].id;
                s[0].body = QStringLiteral("one two three");
            },
            2 },
        { "none left", [](auto &s) { s.clear(); }, 0 },
        { "new scripts after none", [](auto &s) { s.push_back(script(10, QStringLiteral("again"))); }, 1 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change(scripts);
        const quint64 before = TeleprompterPacingEngine::wordCountCalls();
        list.update(scripts);
        EXPECT_EQ(TeleprompterPacingEngine::wordCountCalls() - before, step.recounts);
        EXPECT_EQ(list.scripts(), expectedSummaries(scripts));
        for (std::size_t i = 0; i < scripts.size(); ++i)
            EXPECT_EQ(list.wordCount(i), TeleprompterPacingEngine::wordCount(scripts[i].body)) << i;
        EXPECT_EQ(list.wordCount(scripts.size()), 0);
    }
}

// A change that leaves the page's list as it was (the pace, the same scripts again, a body edited to as
// many words, a reload) keeps the list: every state made across it shares the list's encoded bytes,
// and the poll and each acknowledgement splice them in without encoding a script. A change the page
// shows makes a new list, encoded once more.
TEST(TeleprompterRemoteScriptList, AnUnchangedListIsSharedNotCopied)
{
    std::vector<TeleprompterScript> scripts;
    for (int i = 0; i < 50; ++i)
        scripts.push_back(script(i, QStringLiteral("word ").repeated(3 + i)));
    const qint64 kScripts = static_cast<qint64>(scripts.size());
    TeleprompterRemoteScriptList list;
    list.update(scripts);
    const auto stateAt = [&list](qint64 wpm) {
        return TeleprompterRemoteState(
            true, true, wpm, 24, 0.5, QStringLiteral("A"), QStringLiteral("Intro"), list.scripts());
    };
    const TeleprompterRemoteState first = stateAt(135);
    const quint64 before = TeleprompterRemoteScriptSummary::encodings();
    EXPECT_EQ(makeStateResponse(first).body, wholeStateDump(first));
    EXPECT_EQ(TeleprompterRemoteScriptSummary::encodings() - before, kScripts);
    ASSERT_TRUE(first.scripts.json());
    const char *const firstBytes = first.scripts.json()->constData();

    struct Step {
        const char *name;
        std::function<void(std::vector<TeleprompterScript> &)> change; // none: the scripts stay
        bool listChanges;
    };
    const std::vector<Step> steps = {
        { "the pace changed", nullptr, false },
        { "the same scripts again", [](auto &) {}, false },
        { "a body edited to as many words", [](auto &s) { s[3].body.replace(0, 4, QStringLiteral("text")); },
            false },
        { "equal bodies in storage of their own (a reload)",
            [](auto &s) {
                for (TeleprompterScript &each : s)
                    each.body = unshared(each.body);
            },
            false },
        { "renamed", [](auto &s) { s[1].title = QStringLiteral("Renamed"); }, true },
    };
    qint64 wpm = 135;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.change) {
            step.change(scripts);
            list.update(scripts);
        }
        const TeleprompterRemoteState state = stateAt(++wpm);
        const quint64 encodedBefore = TeleprompterRemoteScriptSummary::encodings();
        // The phone's poll, and the acknowledgements of two commands, as the server writes them.
        EXPECT_EQ(serializedStateResponse(state), wholeWire(wholeStateDump(state)));
        for (const auto &command :
            { TeleprompterRemoteCommand::wpmUp(10), TeleprompterRemoteCommand::play() })
            EXPECT_EQ(serializedCommandAck(command, state), wholeWire(wholeAckDump(command, state)));
        // wholeStateDump and wholeAckDump write their summaries themselves, uncounted.
        EXPECT_EQ(
            TeleprompterRemoteScriptSummary::encodings() - encodedBefore, step.listChanges ? kScripts : 0);
        ASSERT_TRUE(state.scripts.json());
        EXPECT_EQ(state.scripts.json()->constData() == firstBytes, !step.listChanges);
    }
}
