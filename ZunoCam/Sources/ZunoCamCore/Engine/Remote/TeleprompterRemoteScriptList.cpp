#include "TeleprompterRemoteScriptList.h"

#include "TeleprompterPacingEngine.h"
#include "ZunoJson.h"

#include <QSet>

void TeleprompterRemoteScriptList::update(const std::vector<TeleprompterScript> &scripts)
{
    QList<TeleprompterRemoteScriptSummary> summaries;
    summaries.reserve(static_cast<qsizetype>(scripts.size()));
    for (const TeleprompterScript &script : scripts) {
        const Counted &entry = counted(script);
        summaries.append({ entry.idText, script.title, entry.words });
    }
    // Deleted scripts leave their counts behind; they go once the table holds more than the scripts.
    if (static_cast<std::size_t>(m_counted.size()) > scripts.size()) {
        QSet<QUuid> present;
        present.reserve(static_cast<qsizetype>(scripts.size()));
        for (const TeleprompterScript &script : scripts)
            present.insert(script.id);
        m_counted.removeIf([&present](const auto &entry) { return !present.contains(entry.key()); });
    }
    // What the page shows did not change (a body edited to as many words): the list and its bytes stay.
    if (summaries != m_scripts.summaries())
        m_scripts = TeleprompterRemoteScripts(std::move(summaries));
}

qint64 TeleprompterRemoteScriptList::wordCount(std::size_t index) const
{
    if (index >= static_cast<std::size_t>(m_scripts.size()))
        return 0;
    return m_scripts[static_cast<qsizetype>(index)].wordCount;
}

const TeleprompterRemoteScriptList::Counted &TeleprompterRemoteScriptList::counted(
    const TeleprompterScript &script)
{
    auto it = m_counted.find(script.id);
    if (it == m_counted.end())
        it = m_counted.insert(script.id, Counted { ZunoJson::uuidString(script.id), QString(), 0 });
    Counted &entry = it.value();
    // A body that still shares the counted one's characters is that body; an equal one (a copy, a
    // reload) is kept in its place so that the next look is the quick one.
    const bool same
        = (entry.body.constData() == script.body.constData() && entry.body.size() == script.body.size())
        || entry.body == script.body;
    if (!same)
        entry.words = TeleprompterPacingEngine::wordCount(script.body);
    entry.body = script.body;
    return entry;
}
