#include "ZunoAccountTokenFile.h"

#include "ZunoAtomicFile.h"
#include "ZunoBoundedJson.h"
#include "ZunoFileGate.h"
#include "ZunoPatientLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

constexpr char kLockFileName[] = ".account.lock";
constexpr char kRescueStem[] = "account";
// A change holds the lock for milliseconds; one held this long is stuck, not busy.
std::atomic<std::chrono::milliseconds::rep> gLockPatience { 15000 };
// A few tokens; a larger file is not one of ours.
constexpr qint64 kMaxTokenFileBytes = 1024 * 1024;

enum class State { missing, unreadable, notAnObject, object };

struct Contents {
    State state = State::missing;
    Json object;
    // Why a file that is there holds no object: "the JSON holds more than 131072 values".
    std::string why;
};

Contents load(const QString &path)
{
    // Anything the gate refuses (a FIFO, a folder, a file past the cap) is left as it is, like a file
    // that cannot be read.
    const ZunoFileRead file = ZunoFileGate::read(path, kMaxTokenFileBytes);
    if (file.outcome == ZunoFileRead::Outcome::missing)
        return { State::missing, Json::object(), {} };
    if (!file)
        return { State::unreadable, {}, {} };
    // Read within the file's own cap, so its count of values is bounded by it too.
    ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(file.bytes, kMaxTokenFileBytes);
    if (!reading)
        return { State::notAnObject, {}, "the JSON " + reading.reason() };
    if (!reading.value.is_object())
        return { State::notAnObject, {}, "it is not a JSON object" };
    // Only what a save can write back is taken, or a change of one entry would be refused for ever. A
    // save may spell a number four times as long ("1e14" as "100000000000000.0"), so no file is too small
    // to check; a file of a few tokens is encoded in microseconds. Never throws: every string of a parsed
    // value is valid UTF-8.
    const std::string compact = reading.value.dump();
    if (const ZunoBoundedJson::Reading saved = ZunoBoundedJson::checkBounds(
            QByteArrayView(compact.data(), qsizetype(compact.size())), kMaxTokenFileBytes);
        !saved)
        return { State::notAnObject, {}, "the JSON, as a save writes it, " + saved.reason() };
    return { State::object, std::move(reading.value), {} };
}

// The folder with mode 0700: created so (never wider for a moment), or narrowed when it exists. Why
// not, when it is not there.
ZunoWords ensurePrivateFolder(const QString &directory)
{
    const QByteArray name = QFile::encodeName(directory);
    if (!QFileInfo(directory).isDir()) {
        QDir().mkpath(QFileInfo(directory).absolutePath());
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return ZunoWords(QStringLiteral("was not written: its folder could not be created: %1"),
                QStringLiteral("dosya yazılmadı: klasörü oluşturulamadı: %1"))
                .arg(ZunoWords::systemError(errno));
    }
    // A folder that keeps its mode (not ours to change, or immutable) still takes the file.
    ::chmod(name.constData(), 0700);
    return QFileInfo(directory).isDir() ? ZunoWords()
                                        : ZunoWords(QStringLiteral("was not written: %1 is not a folder"),
                                            QStringLiteral("dosya yazılmadı: %1 bir klasör değil"))
                                              .arg(directory);
}

// Pretty-printed, or compact when only that fits the reader's cap; what the reader would refuse is
// never written, so the file on disk stays the last one it can read. Why not, when not written.
ZunoWords persist(const QString &path, const Json &object)
{
    std::string text;
    try {
        text = object.dump(2); // keys come out sorted
        if (qint64(text.size()) > kMaxTokenFileBytes)
            text = object.dump();
    } catch (const Json::exception &error) {
        // The library's own words stay in the English (the log's) only.
        return ZunoWords(QStringLiteral("could not be encoded: %1"), QStringLiteral("dosya kodlanamadı"))
            .arg(QString::fromUtf8(error.what()));
    }
    if (const ZunoBoundedJson::Reading bounds = ZunoBoundedJson::checkBounds(
            QByteArrayView(text.data(), qsizetype(text.size())), kMaxTokenFileBytes);
        !bounds)
        return ZunoWords(QStringLiteral("was not written: the JSON %1, so it could not be read back"),
            QStringLiteral("dosya yazılmadı: JSON sınırları aşıyor, geri okunamazdı"))
            .arg(QString::fromStdString(bounds.reason()));
    ZunoWords failure;
    ZunoAtomicFile::Options options;
    options.mode = 0600;
    if (!ZunoAtomicFile::write(path, QByteArray::fromStdString(text), &failure, options))
        return ZunoWords(QStringLiteral("could not be written: %1"), QStringLiteral("dosya yazılamadı: %1"))
            .arg(failure);
    return {};
}

// Moves a file that is not a JSON object aside, owner-only, so that no entry of it is lost for good,
// saying `why` it was not read. Why not, when it stays.
ZunoWords rescue(const QString &path, const std::string &why)
{
    const QString directory = QFileInfo(path).absolutePath();
    const QString target = ZunoAtomicFile::rescuePath(directory, QLatin1String(kRescueStem));
    // Narrowed through a descriptor of the file itself: a link would carry the change to its target,
    // which may be any file of the user's outside this folder.
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return ZunoWords(QStringLiteral("was not read (%1) and could not be moved aside: %2"),
            QStringLiteral("dosya okunamadı ve kenara taşınamadı: %2"))
            .arg(QString::fromStdString(why))
            .arg(ZunoWords::systemError(errno));
    qWarning("Account file %s was not read (%s); it was moved to %s", qPrintable(path), why.c_str(),
        qPrintable(target));
    return {};
}

// The folder's lock, shared with every writer of its files, or why not: never written without it.
ZunoWords lockFolder(const QString &directory, std::stop_token stop, ZunoPatientLock &out)
{
    const QString path = QDir(directory).filePath(QLatin1String(kLockFileName));
    out = ZunoPatientLock::take(path, std::chrono::milliseconds(gLockPatience.load()), std::move(stop));
    return out ? ZunoWords()
               : ZunoWords(QStringLiteral("was not written: its lock file %1 %2"),
                   QStringLiteral("dosya yazılmadı: kilit dosyası %1 %2"))
                     .arg(path)
                     .arg(out.words());
}

// Logs a change that failed, naming the file.
ZunoAccountTokenFile::Change told(const QString &path, ZunoWords failure)
{
    if (!failure.isEmpty())
        qWarning("Account file %s %s", qPrintable(path), qPrintable(failure.english()));
    return { std::move(failure) };
}

} // namespace

namespace ZunoAccountTokenFile {

std::optional<QString> value(const QString &path, const QString &key)
{
    const Contents contents = load(path);
    if (contents.state != State::object)
        return std::nullopt;
    const auto found = contents.object.find(key.toStdString());
    if (found == contents.object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

Change setValue(const QString &path, const QString &key, const QString &value, std::stop_token stop)
{
    const QString directory = QFileInfo(path).absolutePath();
    if (ZunoWords failure = ensurePrivateFolder(directory); !failure.isEmpty())
        return told(path, failure);
    ZunoPatientLock lock;
    if (ZunoWords failure = lockFolder(directory, std::move(stop), lock); !failure.isEmpty())
        return told(path, failure);
    Contents contents = load(path);
    switch (contents.state) {
    case State::unreadable:
        return told(path,
            ZunoWords(QStringLiteral("exists but cannot be read; it is left as it is"),
                QStringLiteral("dosya var ama okunamıyor; olduğu gibi bırakıldı")));
    case State::notAnObject:
        if (ZunoWords failure = rescue(path, contents.why); !failure.isEmpty())
            return told(path, failure);
        contents.object = Json::object();
        break;
    case State::missing:
        break;
    case State::object:
        // The file holds it already: nothing to write, also where nothing could be.
        if (const auto found = contents.object.find(key.toStdString());
            found != contents.object.end() && *found == value.toStdString())
            return {};
        break;
    }
    contents.object[key.toStdString()] = value.toStdString();
    return told(path, persist(path, contents.object));
}

Change removeValue(const QString &path, const QString &key, std::stop_token stop)
{
    const std::string name = key.toStdString();
    // A look without the lock first: the common case, nothing to remove, then touches nothing at all.
    if (const Contents peek = load(path); peek.state != State::object || !peek.object.contains(name))
        return {};
    const QString directory = QFileInfo(path).absolutePath();
    ZunoPatientLock lock;
    if (ZunoWords failure = lockFolder(directory, std::move(stop), lock); !failure.isEmpty())
        return told(path, failure);
    Contents contents = load(path);
    if (contents.state != State::object || !contents.object.contains(name))
        return {};
    contents.object.erase(name);
    ensurePrivateFolder(directory);
    return told(path, persist(path, contents.object));
}

void setLockPatienceForTesting(std::chrono::milliseconds patience)
{
    gLockPatience.store(patience.count());
}

} // namespace ZunoAccountTokenFile
