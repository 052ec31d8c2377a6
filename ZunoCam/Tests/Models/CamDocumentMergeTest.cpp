// The merge of the scripts two saves made from one base, by what wrote the other side: a save that merged
// too, or an older build that writes the document from its own memory.
#include "CamDocumentMerge.h"
#include "CamNumberedScripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Writer = CamDocumentMerge::Writer;
using Scripts = std::vector<TeleprompterScript>;

TeleprompterScript script(int number, const QString &title, int minute)
{
    return numberedScript(number, title, QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC));
}

const TeleprompterScript kOne = script(1, QStringLiteral("One"), 0);
const TeleprompterScript kTwo = script(2, QStringLiteral("Two"), 0);
// Made here and saved: the base has it, and an older build that read the file before does not.
const TeleprompterScript kMadeHere = script(3, QStringLiteral("Made here"), 4);

} // namespace

TEST(CamDocumentMerge, ScriptsByWhatWroteTheOtherSide)
{
    struct Case {
        const char *name;
        Writer writer;
        Scripts base;
        Scripts mine;
        Scripts theirs;
        QStringList titles;
    };
    const TeleprompterScript oneEditedHere = script(1, QStringLiteral("One, edited here"), 6);
    const std::vector<Case> cases = {
        { "an older build's save lacks a script made here: kept", Writer::rewriting,
            { kOne, kTwo, kMadeHere }, { kOne, kTwo, kMadeHere }, { kOne, kTwo },
            { "One", "Two", "Made here" } },
        { "an older build's save lacks one it deleted: kept", Writer::rewriting, { kOne, kTwo },
            { kOne, kTwo }, { kTwo }, { "One", "Two" } },
        { "an older build's edit: taken", Writer::rewriting, { kOne, kTwo }, { kOne, kTwo },
            { script(1, QStringLiteral("One, edited there"), 5), kTwo }, { "One, edited there", "Two" } },
        { "an older build's new script: taken", Writer::rewriting, { kOne, kTwo }, { kOne, kTwo },
            { kOne, script(4, QStringLiteral("Made there"), 5), kTwo }, { "One", "Made there", "Two" } },
        { "an older build's stale copy of a script edited here: the edit stays", Writer::rewriting,
            { oneEditedHere, kTwo }, { oneEditedHere, kTwo }, { kOne, kTwo }, { "One, edited here", "Two" } },
        { "a merging save's delete: still a delete", Writer::merging, { kOne, kTwo, kMadeHere },
            { kOne, kTwo, kMadeHere }, { kOne, kTwo }, { "One", "Two" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scriptTitles(CamDocumentMerge::scripts(c.base, c.mine, c.theirs, c.writer)), c.titles);
    }
}

// Settings key by key: a key the other side removed stays removed (the user deleting a line, so the
// default), unless it is new or changed here; a rewriting writer never knew the keys it lacks.
TEST(CamDocumentMerge, SettingsKeyByKeyByWhatWroteTheOtherSide)
{
    using Json = nlohmann::json;
    struct Case {
        const char *name;
        Writer writer;
        Json mine;
        Json theirs;
        Json merged;
    };
    const Json base = { { "a", 1 }, { "nested", { { "b", 2 }, { "c", 3 } } } };
    const std::vector<Case> cases = {
        { "removed there, untouched here: removed", Writer::merging, base, { { "nested", base["nested"] } },
            { { "nested", base["nested"] } } },
        { "removed there at depth: removed", Writer::merging, base,
            { { "a", 1 }, { "nested", { { "b", 2 } } } }, { { "a", 1 }, { "nested", { { "b", 2 } } } } },
        { "removed there, changed here: mine", Writer::merging, { { "a", 5 }, { "nested", base["nested"] } },
            { { "nested", base["nested"] } }, { { "a", 5 }, { "nested", base["nested"] } } },
        { "new here, not there: mine", Writer::merging,
            { { "a", 1 }, { "d", 4 }, { "nested", base["nested"] } }, base,
            { { "a", 1 }, { "d", 4 }, { "nested", base["nested"] } } },
        { "a rewriting writer lacks it: kept", Writer::rewriting, base, { { "nested", { { "b", 2 } } } },
            base },
        { "changed there, untouched here: theirs", Writer::merging, base,
            { { "a", 7 }, { "nested", base["nested"] } }, { { "a", 7 }, { "nested", base["nested"] } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CamDocumentMerge::objects(base, c.mine, c.theirs, c.writer), c.merged);
    }
}
