#include "ZunoDefaults.h"

#include "ZunoAppInfo.h"
#include "ZunoFileGate.h"
#include "ZunoPaths.h"

#include <QSettings>

#include <map>

namespace {

// Far beyond any settings file of ours; a larger one is not ours to parse.
constexpr qint64 kMaxSettingsBytes = 8 * 1024 * 1024;

// QSettings opens the file itself, with a blocking open: the gate looks first, so a FIFO or a device in
// its place is refused (the gate logs it, naming the file) and left where it is.
bool settingsFileUsable(const QString &path)
{
    return !ZunoFileGate::check(path, kMaxSettingsBytes).refused();
}

} // namespace

ZunoDefaults::ZunoDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    // A refused file leaves the store without a reader: every value is its default.
    if (settingsFileUsable(filePath))
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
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
    return m_settings ? m_settings->value(key) : QVariant();
}

bool ZunoDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings && m_settings->contains(key);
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
    std::lock_guard lock(m_mutex);
    if (!settingsFileUsable(m_filePath)) {
        qWarning().noquote() << QStringLiteral("Settings: cannot write \"%1\" to %2, which is not a regular "
                                               "settings file; the change is not kept")
                                    .arg(key, m_filePath);
        return false;
    }
    // QSettings keeps the first error for the object's life, so each write goes through a fresh
    // object whose status speaks of this write alone; objects on one file share its contents.
    QSettings writer(m_filePath, QSettings::IniFormat);
    const std::optional<QVariant> previous
        = writer.contains(key) ? std::optional<QVariant>(writer.value(key)) : std::nullopt;
    if (value)
        writer.setValue(key, *value);
    else
        writer.remove(key);
    writer.sync();
    if (writer.status() == QSettings::NoError) {
        // The file became a regular one since the start: read it from now on.
        if (!m_settings)
            m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        return true;
    }
    qWarning().noquote()
        << QStringLiteral("Settings: cannot write \"%1\" to %2; the change is not kept").arg(key, m_filePath);
    if (previous)
        writer.setValue(key, *previous);
    else
        writer.remove(key);
    return false;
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
