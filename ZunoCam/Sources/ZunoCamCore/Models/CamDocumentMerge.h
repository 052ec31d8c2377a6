#pragma once

#include "TeleprompterScript.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

// Merges two changes of the studio document made from one base: this studio's (`mine`) and the one
// made outside it meanwhile (`theirs`, read from the file: another studio's save, the user's own edit,
// a sync or a restored backup), so that neither drops the other's.
namespace CamDocumentMerge {

// What wrote `theirs`.
enum class Writer {
    // A change of the file itself (a studio that merged, or the user's own): what it lacks was deleted.
    merging,
    // A build that writes the document from its own memory (an older one), known only by the mark every
    // merging save leaves being gone: a script it lacks may be one it never saw, and a copy it has may
    // be older than the one it read.
    rewriting,
};

// By id: a script added, edited or deleted on one side only keeps that change; edited on both sides,
// the later `updatedAt` wins (mine on a tie); edited on one side and deleted on the other, the edit is
// kept, so no text is lost. Mine's order, with theirs' additions before the script they preceded there.
// Theirs from a rewriting writer never deletes one of mine, and of a script both have the later
// `updatedAt` wins (mine on a tie), so its stale copies undo no edit.
std::vector<TeleprompterScript> scripts(const std::vector<TeleprompterScript> &base,
    const std::vector<TeleprompterScript> &mine, const std::vector<TeleprompterScript> &theirs,
    Writer writer = Writer::merging);

// The same as the file stores them: title and body as written, the date to the second.
bool sameStored(const TeleprompterScript &a, const TeleprompterScript &b);
bool sameStored(const std::vector<TeleprompterScript> &a, const std::vector<TeleprompterScript> &b);

// Objects, key by key: a key mine changed since `base` takes mine's value, any other keeps theirs'
// (objects on all three sides are merged the same way; keys only theirs has, such as a newer build's,
// stay). A key theirs removed stays removed unless mine changed it, or theirs is a rewriting writer's,
// which never knew it. Anything but an object in `mine` or `theirs` gives mine.
nlohmann::json objects(const nlohmann::json &base, const nlohmann::json &mine, const nlohmann::json &theirs,
    Writer writer = Writer::merging);

} // namespace CamDocumentMerge
