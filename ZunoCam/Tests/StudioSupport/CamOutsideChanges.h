#pragma once

#include "CamModelsJson.h"
#include "CamPersistedPayload.h"
#include "ZunoAtomicFile.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <vector>

// Changes made to the studio document outside the studio while it runs, as the user's own tools make
// them (an editor, a sync tool, a restored backup), and the save of an older build that does not merge.
// Each returns false when it could not be made.
namespace CamOutsideChanges {

using Json = nlohmann::json;

inline QString documentPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("zunocam-store.json"));
}

inline QByteArray bytes(const QString &folder)
{
    QFile file(documentPath(folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document's JSON; null when it cannot be read.
inline Json read(const QString &folder)
{
    return Json::parse(bytes(folder).toStdString(), nullptr, false);
}

// How new bytes take the document's place.
enum class Write {
    copyAndRename, // an editor's safe save, a sync tool, a restore: a copy beside it renamed over it
    inPlace, // an editor that writes the file itself
};

inline bool write(const QString &folder, const QByteArray &bytes, Write how)
{
    const QString target = documentPath(folder);
    QFile file(how == Write::inPlace ? target : target + QStringLiteral(".edit~"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return how == Write::inPlace
        || std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData())
        == 0;
}

// Written as a person's editor would: indented by four, not as the studio writes it.
inline bool write(const QString &folder, const Json &document, Write how)
{
    return write(folder, QByteArray::fromStdString(document.dump(4)), how);
}

// The script titled `title` in the document's JSON, or null.
inline Json *scriptTitled(Json &document, const QString &title)
{
    for (Json &script : document["scripts"]) {
        if (script["title"] == title.toStdString())
            return &script;
    }
    return nullptr;
}

inline bool removeScript(Json &document, const QString &title)
{
    Json &scripts = document["scripts"];
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        if ((*it)["title"] == title.toStdString()) {
            scripts.erase(it);
            return true;
        }
    }
    return false;
}

// Its "updatedAt" left as it was, as a person editing the file leaves it.
inline bool setScriptKey(Json &document, const QString &title, const char *key, const QString &value)
{
    Json *script = scriptTitled(document, title);
    if (!script)
        return false;
    (*script)[key] = value.toStdString();
    return true;
}

// Changes the document in `folder`; `backup` is the file as it was before the studio's last save.
using Change = std::function<bool(const QString &folder, const QByteArray &backup)>;

// An edit of the document's JSON, written back `how`.
inline Change handEdit(Write how, const std::function<bool(Json &)> &edit)
{
    return [how, edit](const QString &folder, const QByteArray &) {
        Json document = read(folder);
        return edit(document) && write(folder, document, how);
    };
}

// The body of the first script whose title starts with `title` (renamed or not); empty when none does.
inline QString bodyOf(const std::vector<TeleprompterScript> &scripts, const QString &title)
{
    for (const TeleprompterScript &script : scripts) {
        if (script.title.startsWith(title))
            return script.body;
    }
    return {};
}

// A build that does not merge saves what it holds in memory: no lock, no read, the whole document (the
// keys it knows) pretty-printed with sorted keys, renamed over the file.
inline bool olderBuildSaves(const QString &folder, const CamPersistedPayload &memory)
{
    ZunoWords failure;
    return ZunoAtomicFile::write(
        documentPath(folder), QByteArray::fromStdString(nlohmann::json(memory).dump(2)), &failure);
}

} // namespace CamOutsideChanges
