#include "CamScriptStore.h"

#include "CamModelsJson.h"
#include "ZunoAtomicFile.h"
#include "ZunoBoundedJson.h"
#include "ZunoFileGate.h"
#include "ZunoPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <nlohmann/json.hpp>

namespace {

const char kFileName[] = "zunocam-store.json";

// The bytes a save writes: pretty-printed, or compact when only that fits the cap (every build reads
// both). Throws what the encoder throws, a value it cannot write.
QByteArray encode(const CamPersistedPayload &payload)
{
    const nlohmann::json document = payload;
    std::string text = document.dump(2);
    if (qsizetype(text.size()) > CamScriptStore::kMaxDocumentBytes)
        text = document.dump();
    return QByteArray::fromStdString(text);
}

// What load() would say of the document a save makes of `payload`, read from `fileBytes` bytes
// holding `document`. A save writes its compact form whenever that passes (the pretty one is only
// tried first); it spells each script of the file in no more bytes than the file did (the same four
// strings, never escaped more; whitespace and unknown keys dropped), as five values at a fixed depth,
// far under the budget of values. So when the scripts came from the file, the file's size and the
// rest of the document as a save spells it bound the saved size, and 4 MiB of scripts are not
// encoded at every start.
ZunoBoundedJson::Reading savedReading(
    const CamPersistedPayload &payload, const nlohmann::json &document, qsizetype fileBytes)
{
    if (const auto scripts = document.find("scripts"); scripts != document.end() && scripts->is_array()) {
        CamPersistedPayload rest;
        rest.scripts.clear();
        rest.teleprompter = payload.teleprompter;
        rest.camera = payload.camera;
        rest.overlayMode = payload.overlayMode;
        if (fileBytes + qsizetype(nlohmann::json(rest).dump().size()) <= CamScriptStore::kMaxDocumentBytes)
            return {};
    }
    return ZunoBoundedJson::checkBounds(
        QByteArray::fromStdString(nlohmann::json(payload).dump()), CamScriptStore::kMaxDocumentBytes);
}

} // namespace

CamScriptStore::CamScriptStore(const std::optional<QString> &directory)
    : m_directory(
        directory ? *directory : QDir(ZunoPaths::applicationSupport()).filePath(QStringLiteral("ZunoCam")))
{
    QDir().mkpath(m_directory);
    m_fileURL = QDir(m_directory).filePath(QLatin1String(kFileName));
    // Saves cut short by a kill leave their temporary files; the studio is the document's only writer.
    ZunoAtomicFile::removeStaleTemporaries(m_fileURL);
}

CamPersistedPayload CamScriptStore::load()
{
    // Through the gate: a FIFO or a device in the document's place is refused, never waited on.
    const ZunoFileRead file = ZunoFileGate::read(m_fileURL, CamScriptStore::kMaxDocumentBytes);
    if (file.outcome == ZunoFileRead::Outcome::missing) {
        m_unreadableOnDisk = false;
        return CamPersistedPayload();
    }
    try {
        if (!file)
            throw CamDecodingError(file.reason.toStdString());
        // Exactly one JSON value: bytes after it (a NUL included) are damage, never a document to replace.
        const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(file.bytes, kMaxDocumentBytes);
        if (!reading)
            throw CamDecodingError("the document " + reading.reason());
        CamPersistedPayload payload = reading.value.get<CamPersistedPayload>();
        // Only what a save can write back is taken: a document within the cap as it is on disk but not
        // as a save spells it (defaults filled in, numbers written out) would lose every change at quit.
        // A save is at most a few kilobytes longer than the file it was read from, so only a document in
        // the upper half of the cap is looked at here.
        if (file.bytes.size() > kMaxDocumentBytes / 2) {
            if (const ZunoBoundedJson::Reading saved
                = savedReading(payload, reading.value, file.bytes.size());
                !saved)
                throw CamDecodingError("the document, as a save writes it, " + saved.reason());
        }
        m_unreadableOnDisk = false;
        return payload;
    } catch (const std::exception &error) {
        // Set aside now, before any save could replace it; the owner tells the user where it went.
        m_unreadableOnDisk = true;
        m_unreadableReason = QString::fromUtf8(error.what());
        QString failure;
        if (!rescueUnreadableDocument(&failure))
            report(MessageLevel::error,
                QStringLiteral("Studio document %1 could not be read (%2) and stays in place, never replaced "
                               "until it can be moved: %3")
                    .arg(m_fileURL, m_unreadableReason, failure));
        return CamPersistedPayload();
    }
}

CamScriptStore::SaveResult CamScriptStore::save(const CamPersistedPayload &payload)
{
    QByteArray bytes;
    try {
        bytes = encode(payload);
    } catch (const std::exception &error) {
        return failedSave(
            QStringLiteral("Studio document not saved: %1").arg(QString::fromUtf8(error.what())));
    }
    // What load() would refuse is never written: the file on disk stays the last one it can read.
    if (const ZunoBoundedJson::Reading bounds = ZunoBoundedJson::checkBounds(bytes, kMaxDocumentBytes);
        !bounds)
        return failedSave(
            QStringLiteral("Studio document not saved: the document %1, so it could not be read back")
                .arg(QString::fromStdString(bounds.reason())));

    // The folder may have been removed since the store was made.
    QDir().mkpath(m_directory);

    QString failure;
    SaveResult result;
    if (m_unreadableOnDisk) {
        const std::optional<QString> earlierRescue = m_rescuedFileURL;
        if (!rescueUnreadableDocument(&failure))
            return failedSave(QStringLiteral("Studio document not saved: %1").arg(failure));
        if (m_rescuedFileURL != earlierRescue)
            result.rescuedFileURL = m_rescuedFileURL;
    }

    if (!ZunoAtomicFile::write(m_fileURL, bytes, &failure))
        return failedSave(QStringLiteral("Studio document not saved to %1: %2").arg(m_fileURL, failure));
    return result;
}

CamScriptStore::SaveResult CamScriptStore::failedSave(const QString &message) const
{
    report(MessageLevel::error, message);
    return { false, message, std::nullopt };
}

bool CamScriptStore::rescueUnreadableDocument(QString *failure)
{
    if (!QFileInfo::exists(m_fileURL)) {
        m_unreadableOnDisk = false;
        return true;
    }
    const QString target = ZunoAtomicFile::rescuePath(m_directory, QStringLiteral("zunocam-store"));
    if (!QFile::rename(m_fileURL, target)) {
        // Overwriting it would lose the user's scripts for good; keep refusing until it can move.
        *failure = QStringLiteral("the unreadable document %1 could not be moved aside to %2")
                       .arg(m_fileURL, target);
        return false;
    }
    m_unreadableOnDisk = false;
    m_rescuedFileURL = target;
    report(MessageLevel::warn,
        QStringLiteral("Studio document %1 could not be read (%2); it was moved to %3.")
            .arg(m_fileURL, m_unreadableReason, target));
    return true;
}

void CamScriptStore::report(MessageLevel level, const QString &message) const
{
    if (m_messageHandler) {
        m_messageHandler(level, message);
        return;
    }
    if (level == MessageLevel::error)
        qCritical().noquote() << message;
    else
        qWarning().noquote() << message;
}
