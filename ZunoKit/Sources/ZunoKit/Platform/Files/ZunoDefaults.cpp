#include "ZunoDefaults.h"

#include "ZunoAppInfo.h"
#include "ZunoAtomicFile.h"
#include "ZunoFileGate.h"
#include "ZunoIniBytes.h"
#include "ZunoPaths.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Far beyond any settings file of ours; a larger one is not ours to parse, nor to write.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;
// A write holds the lock for a few milliseconds; a lock held longer is stuck, not busy.
constexpr auto kLockWait = 2000ms;

// The settings the file holds: none when it is missing, nothing when it was refused (the gate logs it,
// naming the file) or could not be read as settings.
std::optional<QVariantMap> load(const QString &path)
{
    const ZunoFileRead file = ZunoFileGate::read(path, kMaxSettingsBytes);
    if (file.outcome == ZunoFileRead::Outcome::missing)
        return QVariantMap();
    if (!file)
        return std::nullopt;
    return ZunoIniBytes::read(file.bytes);
}

// The file a write replaces: a link's target, so a linked settings file stays linked.
QString writtenPath(const QString &path)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return target.isEmpty() ? path : target;
}

} // namespace

ZunoDefaults::ZunoDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    // A refused file leaves the store empty: every value is its default.
    m_values = load(filePath).value_or(QVariantMap());
}

ZunoDefaults::~ZunoDefaults() = default;

QString ZunoDefaults::standardFilePath()
{
    return ZunoPaths::configuration() + QStringLiteral("/Quarnwell/")
        + QString::fromUtf8(ZunoAppInfo::displayName) + QStringLiteral(".conf");
}

ZunoDefaults &ZunoDefaults::standard()
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<ZunoDefaults>> stores;
    const QString path = standardFilePath();
    std::lock_guard lock(mutex);
    auto &slot = stores[path];
    if (!slot)
        slot = std::make_unique<ZunoDefaults>(path);
    return *slot;
}

QVariant ZunoDefaults::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

bool ZunoDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

bool ZunoDefaults::setValue(const QString &key, const QVariant &value)
{
    return write(key, value);
}

bool ZunoDefaults::remove(const QString &key)
{
    return write(key, std::nullopt);
}

bool ZunoDefaults::write(const QString &key, const std::optional<QVariant> &value)
{
    std::lock_guard guard(m_mutex);
    const auto fail = [&](const QString &why) {
        qWarning().noquote() << QStringLiteral(
            "Settings: cannot write \"%1\" to %2: %3; the change is not kept")
                                    .arg(key, m_filePath, why);
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return fail(QStringLiteral("its folder cannot be made"));
    // Writers of this file in other processes read, change and replace it under the same lock.
    const QString lockPath = m_filePath + QStringLiteral(".lock");
    const ZunoFileGate::Lock lock = ZunoFileGate::lock(lockPath, kLockWait);
    if (!lock)
        return fail(QStringLiteral("its lock file %1: %2").arg(lockPath, lock.reason()));
    // Under the lock no other writer is midway: a temporary file beside ours is a crashed write's.
    const QString target = writtenPath(m_filePath);
    ZunoAtomicFile::removeStaleTemporaries(target);
    // Read again under the lock: another process may have written since.
    const ZunoFileRead file = ZunoFileGate::read(m_filePath, kMaxSettingsBytes);
    if (file.refused())
        return fail(QStringLiteral("it is not a regular settings file (%1)").arg(file.reason));
    const std::optional<ZunoIniBytes::Edited> edited = ZunoIniBytes::edit(file.bytes, key, value);
    if (!edited)
        return fail(QStringLiteral("its settings could not be read or written as settings"));
    if (edited->bytes.size() > kMaxSettingsBytes)
        return fail(QStringLiteral("the file would be larger than %1 bytes").arg(kMaxSettingsBytes));
    QString failure;
    if (!ZunoAtomicFile::write(target, edited->bytes, &failure))
        return fail(failure);
    m_values = edited->values;
    return true;
}

QString ZunoDefaults::string(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QVariantMap ZunoDefaults::dictionary(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}
