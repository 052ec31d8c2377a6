#include "CamScriptStore.h"

#include "CamDocumentMerge.h"
#include "CamModelsJson.h"
#include "ZunoAtomicFile.h"
#include "ZunoBoundedJson.h"
#include "ZunoFileGate.h"
#include "ZunoPaths.h"
#include "ZunoPatientLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtDebug>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

const char kFileName[] = "zunocam-store.json";
const char kLockName[] = ".zunocam-store.json.lock";
// Every save of a build that merges writes this key, and keeps it; a build that writes the document from
// its memory writes only the keys it knows, so its save is the one change that drops it. That is all a
// file says of who wrote it: any other file put in the document's place is the user's change (an edit,
// a sync, a restored backup) or another studio's save, and merged as such.
const char kMarkKey[] = "mergingSaves";
const char *const kScriptKeys[] = { "id", "title", "body", "updatedAt" };

using Scripts = CamScriptStore::Scripts;
using Json = nlohmann::json;

// Which file is in the document's place: a save replaces it by a rename, so another studio's save
// gives another inode, and an edit in place another size or time.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size
            && a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec
            && a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
    }
};

FileIdentity identityOf(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
}

// Keys of one script that this build does not read, by the script's id.
using ScriptKeys = QHash<QUuid, Json>;

// A document as read from the file: what this build reads of it, and the rest kept as written.
struct Parsed {
    CamPersistedPayload payload;
    Json rest; // the document without its scripts
    ScriptKeys scriptKeys;
    bool hasScripts = false; // the file lists scripts of its own
};

// Everything of the document but its scripts, as a save spells it.
Json restOf(const CamPersistedPayload &payload)
{
    CamPersistedPayload rest;
    rest.scripts.clear();
    rest.teleprompter = payload.teleprompter;
    rest.camera = payload.camera;
    rest.overlayMode = payload.overlayMode;
    Json document = rest;
    document.erase("scripts");
    document[kMarkKey] = true;
    return document;
}

// Whether `rest`, a document without its scripts, carries the mark of a merging save.
bool marked(const Json &rest)
{
    return rest.is_object() && rest.contains(kMarkKey);
}

// Puts in `target` every key of `source` it lacks, in objects of both at any depth.
void addMissingKeys(Json &target, const Json &source)
{
    if (!target.is_object() || !source.is_object())
        return;
    for (auto item = source.begin(); item != source.end(); ++item) {
        const auto found = target.find(item.key());
        if (found == target.end())
            target[item.key()] = *item;
        else
            addMissingKeys(*found, *item);
    }
}

// The document a save writes: `payload` with the keys of `rest` and `scriptKeys` it lacks. Throws what
// the encoder throws, a value it cannot write.
Json documentOf(const CamPersistedPayload &payload, const Json &rest, const ScriptKeys &scriptKeys)
{
    Json document = payload;
    document[kMarkKey] = true;
    addMissingKeys(document, rest);
    if (!scriptKeys.isEmpty()) {
        for (Json &script : document["scripts"]) {
            const auto keys = scriptKeys.constFind(
                QUuid::fromString(QString::fromStdString(script["id"].get<std::string>())));
            if (keys != scriptKeys.constEnd())
                addMissingKeys(script, *keys);
        }
    }
    return document;
}

// The bytes a save writes: pretty-printed, or compact when only that fits the cap (every build reads
// both), and without the mark when only that fits: the mark never makes a document too large to save.
QByteArray bytesOf(Json &document)
{
    std::string text = document.dump(2);
    if (qsizetype(text.size()) > CamScriptStore::kMaxDocumentBytes)
        text = document.dump();
    if (qsizetype(text.size()) > CamScriptStore::kMaxDocumentBytes && document.erase(kMarkKey))
        text = document.dump();
    return QByteArray::fromStdString(text);
}

// Whether a save of `parsed` writes keys this build does not read.
bool keepsUnknownKeys(const Parsed &parsed)
{
    const Json rest = restOf(parsed.payload);
    Json restAsSaved = rest;
    addMissingKeys(restAsSaved, parsed.rest);
    return !parsed.scriptKeys.isEmpty() || restAsSaved != rest;
}

// What load() would say of the document a save makes of `parsed`, read from `fileBytes` bytes. A save
// writes its compact form whenever that passes (the pretty one is only tried first); without keys this
// build does not read, it spells each script of the file in no more bytes than the file did (the same
// four strings, never escaped more; whitespace dropped), as five values at a fixed depth, far under the
// budget of values. So when the scripts came from the file, the file's size and the rest of the
// document as a save spells it bound the saved size, and 4 MiB of scripts are not encoded at every
// start. Keys kept as they were read may be spelt longer (a number written out): those are encoded.
ZunoBoundedJson::Reading savedReading(const Parsed &parsed, qsizetype fileBytes)
{
    const Json rest = restOf(parsed.payload);
    if (parsed.hasScripts && !keepsUnknownKeys(parsed)
        && fileBytes + qsizetype(rest.dump().size()) <= CamScriptStore::kMaxDocumentBytes)
        return {};
    // Without the mark, as a save writes it when only that fits.
    Json document = documentOf(parsed.payload, parsed.rest, parsed.scriptKeys);
    document.erase(kMarkKey);
    return ZunoBoundedJson::checkBounds(
        QByteArray::fromStdString(document.dump()), CamScriptStore::kMaxDocumentBytes);
}

// The document in `bytes`, as load() takes it; throws CamDecodingError for one it refuses.
Parsed parse(const QByteArray &bytes)
{
    // Exactly one JSON value: bytes after it (a NUL included) are damage, never a document to replace.
    ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(bytes, CamScriptStore::kMaxDocumentBytes);
    if (!reading)
        throw CamDecodingError("the document " + reading.reason());
    Parsed parsed;
    parsed.payload = reading.value.get<CamPersistedPayload>();
    Json document = std::move(reading.value);
    if (const auto scripts = document.find("scripts"); scripts != document.end() && scripts->is_array()) {
        parsed.hasScripts = true;
        for (const Json &script : *scripts) {
            if (script.size() <= std::size(kScriptKeys))
                continue;
            Json others = script;
            for (const char *key : kScriptKeys)
                others.erase(key);
            parsed.scriptKeys.insert(
                *CamModelsJson::parseUuid(QString::fromStdString(script["id"].get<std::string>())),
                std::move(others));
        }
    }
    document.erase("scripts");
    parsed.rest = std::move(document);
    // Only what a save can write back is taken: a document within the cap as it is on disk but not as
    // a save spells it (defaults filled in, numbers written out) would lose every change at quit. A save
    // is at most a few kilobytes longer than the file it was read from, unless it keeps keys this build
    // does not read, so only such a document or one in the upper half of the cap is looked at here.
    if (bytes.size() > CamScriptStore::kMaxDocumentBytes / 2 || keepsUnknownKeys(parsed)) {
        if (const ZunoBoundedJson::Reading saved = savedReading(parsed, bytes.size()); !saved)
            throw CamDecodingError("the document, as a save writes it, " + saved.reason());
    }
    return parsed;
}

Scripts noScripts()
{
    static const Scripts none = std::make_shared<const std::vector<TeleprompterScript>>();
    return none;
}

} // namespace

// What this store knows of the file.
struct CamScriptStore::State {
    struct Disk {
        FileIdentity identity; // taken before it was read, or after it was written
        bool unreadable = false; // a file in place that could not be read, nor moved aside
        Scripts scripts = noScripts();
        Json rest {}; // the document without its scripts, as the file holds it; null when there is none
        ScriptKeys scriptKeys {};
    };
    std::optional<Disk> disk; // as last read or written; none when not known
    // All but the scripts of the document last loaded or saved: a key that a save finds changed since
    // is this studio's change; any other keeps the file's value, which may be another studio's.
    Json previous = restOf(CamPersistedPayload());
    // When a save first found the lock held, through every save since that found it so: how long the
    // other holder has kept it, whatever a retry waited itself. None once a save took it.
    std::optional<std::chrono::steady_clock::time_point> lockHeldSince;

    // The file's document as `parsed`, read from the file as it was (`identity`).
    void took(const FileIdentity &identity, Parsed &&parsed)
    {
        disk = Disk { identity, false,
            std::make_shared<const std::vector<TeleprompterScript>>(std::move(parsed.payload.scripts)),
            std::move(parsed.rest), std::move(parsed.scriptKeys) };
    }
};

CamScriptStore::CamScriptStore(const std::optional<QString> &directory)
    : m_directory(
        directory ? *directory : QDir(ZunoPaths::applicationSupport()).filePath(QStringLiteral("ZunoCam")))
    , m_state(std::make_unique<State>())
{
    QDir().mkpath(m_directory);
    m_fileURL = QDir(m_directory).filePath(QLatin1String(kFileName));
    // Saves cut short by a kill leave their temporary files; one that another studio's save is writing
    // now is not stale. A missing lock file means no save of this build ever ran here.
    const QString lockPath = QDir(m_directory).filePath(QLatin1String(kLockName));
    if (QFileInfo(lockPath).isFile()) {
        if (const ZunoFileGate::Lock lock = ZunoFileGate::lock(lockPath, 0ms))
            ZunoAtomicFile::removeStaleTemporaries(m_fileURL);
    }
}

CamScriptStore::~CamScriptStore() = default;

CamScriptStore::Scripts CamScriptStore::storedScripts() const
{
    return m_state->disk ? m_state->disk->scripts : nullptr;
}

bool CamScriptStore::fileReplaced() const
{
    const std::optional<State::Disk> &disk = m_state->disk;
    return disk && (disk->unreadable || disk->identity != identityOf(m_fileURL));
}

CamPersistedPayload CamScriptStore::load()
{
    State &state = *m_state;
    // Taken first: a file replaced while it is read is read again by the next save.
    const FileIdentity identity = identityOf(m_fileURL);
    // Through the gate: a FIFO or a device in the document's place is refused, never waited on.
    const ZunoFileRead file = ZunoFileGate::read(m_fileURL, CamScriptStore::kMaxDocumentBytes);
    state.previous = restOf(CamPersistedPayload());
    if (file.outcome == ZunoFileRead::Outcome::missing) {
        state.disk = State::Disk { identity };
        return CamPersistedPayload();
    }
    try {
        if (!file)
            throw CamDecodingError(file.reason.toStdString());
        Parsed parsed = parse(file.bytes);
        CamPersistedPayload payload = parsed.payload;
        state.previous = restOf(payload);
        state.took(identity, std::move(parsed));
        return payload;
    } catch (const std::exception &error) {
        m_unreadableReason = QString::fromUtf8(error.what());
        state.disk = State::Disk { identity, true };
        // Set aside now, before any save could replace it; the owner tells the user where it went. Not
        // while another studio saves (it may be replacing it): then the next save here looks again.
        const ZunoFileGate::Lock lock
            = ZunoFileGate::lock(QDir(m_directory).filePath(QLatin1String(kLockName)), 0ms);
        if (lock.busy() || (lock && identityOf(m_fileURL) != identity))
            return CamPersistedPayload();
        ZunoWords failure = lock
            ? ZunoWords()
            : ZunoWords(QStringLiteral("its lock file: %1"), QStringLiteral("kilit dosyası: %1"))
                  .arg(lock.words());
        if (!lock || !rescueUnreadableDocument(&failure))
            report(MessageLevel::error,
                QStringLiteral("Studio document %1 could not be read (%2) and stays in place, never replaced "
                               "until it can be moved: %3")
                    .arg(m_fileURL, m_unreadableReason, failure.english()));
        return CamPersistedPayload();
    }
}

CamScriptStore::SaveResult CamScriptStore::save(
    const CamPersistedPayload &payload, Scripts base, const SaveStop &stop)
{
    // The folder may have been removed since the store was made.
    QDir().mkpath(m_directory);
    // Another studio's save reads, merges and replaces the file under the same lock.
    const QString lockPath = QDir(m_directory).filePath(QLatin1String(kLockName));
    std::optional<std::chrono::steady_clock::time_point> &heldSince = m_state->lockHeldSince;
    const auto asked = std::chrono::steady_clock::now();
    // Waited for in its turn, at most kLockPatience and never past the quit's budget for its stores: a
    // holder that keeps it longer is stuck, and the save fails, to be tried again (or, at a quit, said).
    const ZunoPatientLock lock = ZunoPatientLock::take(lockPath, kLockPatience, stop.stop);
    if (lock.busy() && stop.stop.stop_requested())
        return stoppedSave();
    if (lock.busy()) {
        // The whole time it was seen held, from the first save that met it: a retry at the quit's end
        // waits next to nothing itself. Any program may hold a lock file, not only a studio.
        heldSince = heldSince.value_or(asked);
        const long long held = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - *heldSince)
                                   .count();
        return failedSave(
            QStringLiteral(
                "Studio document not saved: its lock file %1 was held by another program for %2 ms")
                .arg(lockPath)
                .arg(held),
            ZunoWords(QStringLiteral("its lock file %1 was held by another program for %2 ms"),
                QStringLiteral("kilit dosyası %1, %2 ms boyunca başka bir programın elindeydi"))
                .arg(lockPath)
                .arg(held));
    }
    heldSince.reset();
    if (!lock)
        return failedSave(
            QStringLiteral("Studio document not saved: its lock file %1: %2").arg(lockPath, lock.reason()),
            ZunoWords(QStringLiteral("its lock file %1: %2"), QStringLiteral("kilit dosyası %1: %2"))
                .arg(lockPath)
                .arg(lock.words()));
    // Under the lock no other save is midway: a temporary file beside the document is a killed one's.
    ZunoAtomicFile::removeStaleTemporaries(m_fileURL);

    State &state = *m_state;
    if (!base && state.disk)
        base = state.disk->scripts;
    SaveResult result;
    const bool readBefore = state.disk.has_value();
    auto writer = CamDocumentMerge::Writer::merging;
    if (!readBefore || state.disk->unreadable || state.disk->identity != identityOf(m_fileURL)) {
        // Replaced by another process since this store read or wrote it. Only a file that had the mark
        // and lost it tells of a build that does not merge; a file that never had it tells nothing.
        const bool hadMark = readBefore && !state.disk->unreadable && marked(state.disk->rest);
        if (std::optional<SaveResult> failed = readBack(result))
            return *failed;
        if (hadMark && state.disk->rest.is_object() && !marked(state.disk->rest)) {
            writer = CamDocumentMerge::Writer::rewriting;
            result.writtenByOlderBuild = true;
        }
    }
    const State::Disk &disk = *state.disk;
    // A store that never read the file replaces what it holds, as a save always did.
    if (!base)
        base = disk.scripts;
    if (!readBefore)
        state.previous = disk.rest;

    CamPersistedPayload merged = payload;
    Json document;
    Json mine;
    try {
        mine = restOf(payload);
        Json rest = mine;
        if (disk.rest.is_object()) {
            if (base != disk.scripts)
                merged.scripts = CamDocumentMerge::scripts(*base, payload.scripts, *disk.scripts, writer);
            rest = CamDocumentMerge::objects(state.previous, mine, disk.rest, writer);
            const CamPersistedPayload settings = rest.get<CamPersistedPayload>();
            merged.teleprompter = settings.teleprompter;
            merged.camera = settings.camera;
            merged.overlayMode = settings.overlayMode;
            // What the file holds already is not written again (a phone's flood of commands saves often).
            if (rest == disk.rest && CamDocumentMerge::sameStored(merged.scripts, *disk.scripts)) {
                state.previous = std::move(mine);
                result.stored = disk.scripts;
                result.tookInOthers = !CamDocumentMerge::sameStored(payload.scripts, *disk.scripts);
                return result;
            }
        }
        document = documentOf(merged, rest, disk.scriptKeys);
    } catch (const std::exception &error) {
        return failedSave(
            QStringLiteral("Studio document not saved: %1").arg(QString::fromUtf8(error.what())),
            ZunoWords(QStringLiteral("%1"), QStringLiteral("belge hazırlanamadı"))
                .arg(QString::fromUtf8(error.what())));
    }
    const QByteArray bytes = bytesOf(document);
    // What load() would refuse is never written: the file on disk stays the last one it can read.
    if (const ZunoBoundedJson::Reading bounds = ZunoBoundedJson::checkBounds(bytes, kMaxDocumentBytes);
        !bounds)
        return failedSave(
            QStringLiteral("Studio document not saved: the document %1, so it could not be read back")
                .arg(QString::fromStdString(bounds.reason())),
            ZunoWords(QStringLiteral("the document %1, so it could not be read back"),
                QStringLiteral("belge sınırları aşıyor, geri okunamazdı"))
                .arg(QString::fromStdString(bounds.reason())));

    ZunoWords failure;
    ZunoAtomicFile::Options options;
    bool refused = false;
    if (stop.mayReplace)
        options.mayReplace = [&stop, &refused] {
            refused = !stop.mayReplace();
            return !refused;
        };
    if (!ZunoAtomicFile::write(m_fileURL, bytes, &failure, options)) {
        if (refused)
            return stoppedSave();
        return failedSave(
            QStringLiteral("Studio document not saved to %1: %2").arg(m_fileURL, failure.english()),
            ZunoWords(QStringLiteral("%1: %2"), QStringLiteral("%1: %2")).arg(m_fileURL).arg(failure));
    }
    result.tookInOthers = !CamDocumentMerge::sameStored(merged.scripts, payload.scripts);
    document.erase("scripts");
    Parsed written { std::move(merged), std::move(document), disk.scriptKeys, true };
    state.took(identityOf(m_fileURL), std::move(written));
    state.previous = std::move(mine);
    result.stored = state.disk->scripts;
    return result;
}

std::optional<CamScriptStore::SaveResult> CamScriptStore::readBack(SaveResult &result)
{
    State &state = *m_state;
    const FileIdentity identity = identityOf(m_fileURL);
    const ZunoFileRead file = ZunoFileGate::read(m_fileURL, CamScriptStore::kMaxDocumentBytes);
    if (file.outcome == ZunoFileRead::Outcome::missing) {
        state.disk = State::Disk { identity };
        return std::nullopt;
    }
    try {
        if (!file)
            throw CamDecodingError(file.reason.toStdString());
        state.took(identity, parse(file.bytes));
        return std::nullopt;
    } catch (const std::exception &error) {
        m_unreadableReason = QString::fromUtf8(error.what());
    }
    state.disk = State::Disk { identity, true };
    const std::optional<QString> earlierRescue = m_rescuedFileURL;
    ZunoWords failure;
    if (!rescueUnreadableDocument(&failure))
        return failedSave(QStringLiteral("Studio document not saved: %1").arg(failure.english()), failure);
    if (m_rescuedFileURL != earlierRescue)
        result.rescuedFileURL = m_rescuedFileURL;
    state.disk = State::Disk { identityOf(m_fileURL) };
    return std::nullopt;
}

CamScriptStore::SaveResult CamScriptStore::failedSave(
    const QString &message, const ZunoWords &why, MessageLevel level) const
{
    report(level, message);
    return { false, message, std::nullopt, nullptr, false, false, why, false };
}

// Only a caller that said "not saved" stops a save: a line for the log, nothing for the user.
CamScriptStore::SaveResult CamScriptStore::stoppedSave() const
{
    const ZunoWords why = ZunoWords(QStringLiteral("the save was stopped before it replaced %1"),
        QStringLiteral("kayıt, %1 dosyasının yerini almadan durduruldu"))
                              .arg(m_fileURL);
    SaveResult result = failedSave(
        QStringLiteral("Studio document not saved: %1").arg(why.english()), why, MessageLevel::warn);
    result.stopped = true;
    return result;
}

// Under the lock.
bool CamScriptStore::rescueUnreadableDocument(ZunoWords *failure)
{
    if (!QFileInfo::exists(m_fileURL)) {
        m_state->disk = State::Disk { identityOf(m_fileURL) };
        return true;
    }
    const QString target = ZunoAtomicFile::rescuePath(m_directory, QStringLiteral("zunocam-store"));
    if (!QFile::rename(m_fileURL, target)) {
        // Overwriting it would lose the user's scripts for good; keep refusing until it can move.
        *failure = ZunoWords(QStringLiteral("the unreadable document %1 could not be moved aside to %2"),
            QStringLiteral("okunamayan belge %1, %2 konumuna taşınamadı"))
                       .arg(m_fileURL)
                       .arg(target);
        return false;
    }
    m_state->disk = State::Disk { identityOf(m_fileURL) };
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
