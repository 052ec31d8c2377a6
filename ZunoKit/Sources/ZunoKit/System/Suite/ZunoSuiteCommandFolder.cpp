/*
 * Keeps each app's pending commands as JSON files in a shared "Commands" folder. `enqueue` names
 * each file by target, a zero-padded write time in nanoseconds and the command's id, so name order
 * is write order; a fixed per-app slot file is read ahead of them. `consume` claims a file by
 * renaming it to a hidden name before reading, so only one of several consumers gets it, and
 * `withdraw` lets the sender take a command back by deleting its file. Each enqueue first clears
 * the target's files older than `kLeftoverAgeSeconds`, and reads skip stale or mistargeted
 * envelopes.
 */
#include "ZunoSuiteCommandFolder.h"

#include "ZunoAtomicFile.h"
#include "ZunoBoundedJson.h"
#include "ZunoJson.h"
#include "ZunoSharedFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cmath>

#include <cerrno>
#include <cstdio>

namespace {

QString lowerName(ZunoSuiteApp app)
{
    return rawValue(app).toLower();
}

QRegularExpression commandFilePattern(ZunoSuiteApp app)
{
    // Anchored, so only a timed command file matches: the lower-cased app name, exactly 20 digits
    // of write time and a UUID in upper-case hex; lower-case hex or extra text is rejected.
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(lowerName(app))
        + QStringLiteral(
            "-cmd-([0-9]{20})-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json")));
}

// Claimed files: "." + the name + ".claimed-<pid>-<n>", hidden and never taken for a pending command.
QString claimedName(const QString &name)
{
    // The counter keeps claimed names distinct within the process and the pid keeps them distinct
    // across processes, so two claims never rename onto the same name.
    static std::atomic<quint64> counter { 0 };
    return QStringLiteral(".%1.claimed-%2-%3")
        .arg(name)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

// Nanoseconds since 1970, strictly increasing within this process, so that its own commands keep
// their order even when the clock's resolution is coarse.
qint64 writeTimeNs()
{
    static std::atomic<qint64> last { 0 };
    qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                     .count();
    qint64 previous = last.load();
    // Example: if the clock reads 1000 and the last value handed out was 1000, this returns 1001;
    // a failed compare-exchange reloads `previous` and the loop retries.
    while (true) {
        const qint64 next = std::max(now, previous + 1);
        if (last.compare_exchange_weak(previous, next))
            return next;
    }
}

bool isFresh(const ZunoSuiteCommandEnvelope &envelope, const QDateTime &now, double maxAgeSeconds)
{
    // The age is absolute, so with a 25 s limit a timestamp 30 s in the future is rejected just as
    // one 30 s old is.
    const double age = std::abs(double(now.msecsTo(envelope.timestamp))) / 1000.0;
    return age <= maxAgeSeconds;
}

std::optional<ZunoSuiteCommandEnvelope> readEnvelope(const QString &path)
{
    const auto bytes = ZunoSharedFileReader::read(path);
    if (!bytes)
        return std::nullopt;
    return ZunoSuiteCommandEnvelope::decoded(*bytes);
}

} // namespace

ZunoSuiteCommandFolder::ZunoSuiteCommandFolder(std::optional<QString> baseFolder)
    : m_suite(std::move(baseFolder))
{
}

QString ZunoSuiteCommandFolder::slotFileName(ZunoSuiteApp app)
{
    return lowerName(app) + QStringLiteral("-cmd.json");
}

QString ZunoSuiteCommandFolder::commandFileName(ZunoSuiteApp app, qint64 writeTimeNs, const QUuid &id)
{
    // Example: a write time of 42 becomes eighteen zeros then 42; 20 digits hold any non-negative
    // qint64, so name order equals time order.
    return QStringLiteral("%1-cmd-%2-%3.json")
        .arg(lowerName(app))
        .arg(writeTimeNs, 20, 10, QLatin1Char('0'))
        .arg(ZunoJson::uuidString(id));
}

bool ZunoSuiteCommandFolder::enqueue(const ZunoSuiteCommandEnvelope &envelope, QString *failure)
{
    const auto folder = m_suite.ensureSubfolder(QStringLiteral("Commands"), failure);
    if (!folder)
        return false;
    // Never written when its target would refuse it (a payload past the shared reader's cap, say): it
    // would never run, and nobody would know.
    const QByteArray bytes = envelope.encoded();
    // Checked against the same cap that `decoded` parses under, so any file written here can also
    // be read back.
    if (const ZunoBoundedJson::Reading bounds
        = ZunoBoundedJson::checkBounds(bytes, ZunoSharedFileReader::kDefaultCap);
        !bounds) {
        if (failure)
            *failure = QStringLiteral("the envelope %1, so its target could not read it")
                           .arg(QString::fromStdString(bounds.reason()));
        return false;
    }
    // Clearing the target's old files first keeps commands that nobody consumed from piling up in
    // the folder.
    removeLeftovers(envelope.targetApp);
    const QString name = commandFileName(envelope.targetApp, writeTimeNs(), envelope.id);
    ZunoWords written;
    if (ZunoAtomicFile::write(*folder + QLatin1Char('/') + name, bytes, &written))
        return true;
    if (failure)
        *failure = written.english();
    return false;
}

QStringList ZunoSuiteCommandFolder::pendingFiles(ZunoSuiteApp app) const
{
    const QDir dir(path());
    const QString prefix = lowerName(app) + QStringLiteral("-cmd");
    // The glob also returns names that merely share the prefix, which is why the pattern below
    // filters each name; the name sort gives the loop its order.
    QStringList names = dir.entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::System, QDir::Name);
    const QRegularExpression pattern = commandFilePattern(app);
    QStringList pending;
    // The fixed slot file, when present, comes first, ahead of every timed file.
    if (names.removeOne(slotFileName(app)))
        pending << dir.filePath(slotFileName(app));
    // Zero-padded times sort by name in the order the commands were written.
    for (const QString &name : std::as_const(names)) {
        if (pattern.match(name).hasMatch())
            pending << dir.filePath(name);
    }
    return pending;
}

QString ZunoSuiteCommandFolder::pendingFile(const ZunoSuiteCommandEnvelope &envelope) const
{
    const QString suffix = QLatin1Char('-') + ZunoJson::uuidString(envelope.id) + QStringLiteral(".json");
    // The match is on the id suffix alone; the slot file's name carries no id, so it is never
    // found here.
    for (const QString &file : pendingFiles(envelope.targetApp)) {
        if (file.endsWith(suffix))
            return file;
    }
    return QString();
}

void ZunoSuiteCommandFolder::removeLeftovers(ZunoSuiteApp app) const
{
    const QDir dir(path());
    const QString prefix = lowerName(app) + QStringLiteral("-cmd");
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    const QRegularExpression pattern = commandFilePattern(app);
    const QRegularExpression claimed(QRegularExpression::anchoredPattern(QStringLiteral("\\.")
        + QRegularExpression::escape(prefix) + QStringLiteral(".*\\.claimed-[0-9]+-[0-9]+")));
    // The second glob reaches hidden claimed files that a consumer failed to remove.
    const QStringList names
        = dir.entryList({ prefix + QLatin1Char('*'), QLatin1Char('.') + prefix + QLatin1Char('*') },
            QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch command = pattern.match(name);
        QDateTime written;
        // Timed files age by the write time in their name, converted from nanoseconds to
        // milliseconds; the slot and claimed files, whose names carry no time, age by modification
        // time.
        if (command.hasMatch())
            written = QDateTime::fromMSecsSinceEpoch(command.captured(1).toLongLong() / 1000000, Qt::UTC);
        else if (name == slotFileName(app) || claimed.match(name).hasMatch())
            written = QFileInfo(dir.filePath(name)).lastModified().toUTC();
        else
            continue;
        // A failed remove is warned about only if the file still exists; a file a consumer renamed
        // in the meantime is not an error.
        if (written < cutoff && !QFile::remove(dir.filePath(name)) && QFileInfo::exists(dir.filePath(name)))
            qWarning("ZunoSuiteCommandFolder: cannot remove the leftover %s", qPrintable(name));
    }
}

std::optional<ZunoSuiteCommandEnvelope> ZunoSuiteCommandFolder::peek(
    ZunoSuiteApp app, const QDateTime &now, double maxAgeSeconds) const
{
    for (const QString &file : pendingFiles(app)) {
        const auto envelope = readEnvelope(file);
        // Peek leaves every file in place, so an unreadable or stale file keeps being passed over
        // until it is consumed or ages out.
        if (envelope && envelope->targetApp == app && isFresh(*envelope, now, maxAgeSeconds))
            return envelope;
    }
    return std::nullopt;
}

bool ZunoSuiteCommandFolder::isPending(const ZunoSuiteCommandEnvelope &envelope) const
{
    return !pendingFile(envelope).isEmpty();
}

ZunoSuiteCommandFolder::Withdrawal ZunoSuiteCommandFolder::withdraw(const ZunoSuiteCommandEnvelope &envelope)
{
    const QString file = pendingFile(envelope);
    // A consumer claims a file by renaming it, so the removal and the claim cannot both succeed.
    if (file.isEmpty() || QFile::remove(file))
        return file.isEmpty() ? Withdrawal::taken : Withdrawal::withdrawn;
    // The remove failed but the file is gone, so a consumer renamed it in between.
    if (!QFileInfo::exists(file))
        return Withdrawal::taken;
    qWarning("ZunoSuiteCommandFolder: cannot withdraw the command %s", qPrintable(file));
    return Withdrawal::stuck;
}

std::optional<ZunoSuiteCommandEnvelope> ZunoSuiteCommandFolder::consume(
    ZunoSuiteApp app, const QDateTime &now, double maxAgeSeconds)
{
    for (const QString &file : pendingFiles(app)) {
        const QFileInfo info(file);
        const QString claimed = info.dir().filePath(claimedName(info.fileName()));
        // The rename succeeds for exactly one consumer; another one took the file when it fails.
        if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(claimed).constData()) != 0)
            continue;
        const auto envelope = readEnvelope(claimed);
        // The claimed file is removed whatever it holds, so a stale, unreadable or mistargeted
        // command is dropped rather than seen again.
        if (!QFile::remove(claimed))
            qWarning("ZunoSuiteCommandFolder: cannot remove the claimed command %s", qPrintable(claimed));
        if (envelope && envelope->targetApp == app && isFresh(*envelope, now, maxAgeSeconds))
            return envelope;
    }
    return std::nullopt;
}
