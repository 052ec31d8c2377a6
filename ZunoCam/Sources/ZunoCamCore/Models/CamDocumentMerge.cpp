#include "CamDocumentMerge.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace {

using Scripts = std::vector<TeleprompterScript>;

QHash<QUuid, const TeleprompterScript *> byID(const Scripts &scripts)
{
    QHash<QUuid, const TeleprompterScript *> index;
    index.reserve(qsizetype(scripts.size()));
    for (const TeleprompterScript &script : scripts)
        index.insert(script.id, &script);
    return index;
}

// A script both sides still have.
const TeleprompterScript &pick(const TeleprompterScript *base, const TeleprompterScript &mine,
    const TeleprompterScript &theirs, CamDocumentMerge::Writer writer)
{
    using CamDocumentMerge::sameStored;
    if (sameStored(mine, theirs))
        return mine;
    // A rewriting writer's copy differs from the base whenever this side saved an edit since it read.
    if (writer == CamDocumentMerge::Writer::rewriting)
        base = nullptr;
    if (base && sameStored(*base, mine))
        return theirs;
    if (base && sameStored(*base, theirs))
        return mine;
    return theirs.updatedAt.toSecsSinceEpoch() > mine.updatedAt.toSecsSinceEpoch() ? theirs : mine;
}

} // namespace

namespace CamDocumentMerge {

bool sameStored(const TeleprompterScript &a, const TeleprompterScript &b)
{
    return a.id == b.id && a.title == b.title && a.body == b.body
        && a.updatedAt.toSecsSinceEpoch() == b.updatedAt.toSecsSinceEpoch();
}

bool sameStored(const Scripts &a, const Scripts &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const TeleprompterScript &x, const TeleprompterScript &y) { return sameStored(x, y); });
}

Scripts scripts(const Scripts &base, const Scripts &mine, const Scripts &theirs, Writer writer)
{
    const QHash<QUuid, const TeleprompterScript *> baseIDs = byID(base);
    const QHash<QUuid, const TeleprompterScript *> theirIDs = byID(theirs);
    QSet<QUuid> kept; // of mine's list
    kept.reserve(qsizetype(mine.size()));
    Scripts merged;
    merged.reserve(mine.size());
    for (const TeleprompterScript &script : mine) {
        const TeleprompterScript *was = baseIDs.value(script.id);
        if (const TeleprompterScript *other = theirIDs.value(script.id))
            merged.push_back(pick(was, script, *other, writer));
        else if (!was || !sameStored(*was, script) || writer == Writer::rewriting)
            merged.push_back(script); // added here, edited here while deleted there, or never seen there
        else
            continue; // deleted there, untouched here
        kept.insert(script.id);
    }

    // Theirs' own: each goes before the next script of theirs' list that mine's list kept.
    QHash<QUuid, Scripts> before;
    Scripts atEnd;
    std::optional<QUuid> next;
    for (auto it = theirs.rbegin(); it != theirs.rend(); ++it) {
        if (kept.contains(it->id)) {
            next = it->id;
            continue;
        }
        const TeleprompterScript *was = baseIDs.value(it->id);
        if (was && sameStored(*was, *it))
            continue; // deleted here, untouched there
        (next ? before[*next] : atEnd).push_back(*it); // added there, or edited there while deleted here
    }
    if (before.isEmpty() && atEnd.empty())
        return merged;
    Scripts ordered;
    ordered.reserve(merged.size() + atEnd.size() + qsizetype(before.size()));
    for (TeleprompterScript &script : merged) {
        if (const auto found = before.find(script.id); found != before.end())
            ordered.insert(ordered.end(), found->rbegin(), found->rend());
        ordered.push_back(std::move(script));
    }
    ordered.insert(ordered.end(), atEnd.rbegin(), atEnd.rend());
    return ordered;
}

nlohmann::json objects(
    const nlohmann::json &base, const nlohmann::json &mine, const nlohmann::json &theirs, Writer writer)
{
    if (!mine.is_object() || !theirs.is_object())
        return mine;
    nlohmann::json merged = theirs;
    for (auto item = mine.begin(); item != mine.end(); ++item) {
        const auto other = theirs.find(item.key());
        const auto was = base.is_object() ? base.find(item.key()) : base.end();
        const bool hadIt = base.is_object() && was != base.end();
        if (other == theirs.end()) {
            // Removed there, unless it is new or changed here, or there is a writer that never knew it.
            if (writer == Writer::rewriting || !hadIt || *was != *item)
                merged[item.key()] = *item;
        } else if (hadIt && was->is_object() && item->is_object() && other->is_object())
            merged[item.key()] = objects(*was, *item, *other, writer);
        else if (!hadIt || *was != *item)
            merged[item.key()] = *item;
    }
    return merged;
}

} // namespace CamDocumentMerge
