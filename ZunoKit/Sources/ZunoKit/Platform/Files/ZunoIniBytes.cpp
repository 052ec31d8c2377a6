#include "ZunoIniBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

namespace {

Q_LOGGING_CATEGORY(lcIni, "zuno.files")

// The user's runtime folder when there is one (a RAM disk on most desktops, where QSettings' flush to
// disk costs nothing), else the temporary folder.
QString privateFolderTemplate()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base
        = QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return base + QStringLiteral("/zuno-settings-XXXXXX");
}

// A private folder (mkdtemp makes it 0700), removed with the object, holding one copy of the bytes.
class PrivateCopy {
public:
    explicit PrivateCopy(const QByteArray &bytes)
        : m_folder(privateFolderTemplate())
    {
        if (!m_folder.isValid()) {
            qCWarning(lcIni).noquote() << "no private folder for settings:" << m_folder.errorString();
            return;
        }
        m_path = m_folder.filePath(QStringLiteral("settings.ini"));
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            qCWarning(lcIni).noquote() << "cannot copy settings to" << m_path << ":" << file.errorString();
            m_path.clear();
        }
    }

    // Empty when the copy could not be made.
    QString path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

QVariantMap allValues(const QSettings &settings)
{
    QVariantMap values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

namespace ZunoIniBytes {

std::optional<QVariantMap> read(const QByteArray &bytes)
{
    const PrivateCopy copy(bytes);
    if (copy.path().isEmpty())
        return std::nullopt;
    const QSettings settings(copy.path(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    return allValues(settings);
}

std::optional<Edited> edit(const QByteArray &bytes, const QString &key, const std::optional<QVariant> &value)
{
    const PrivateCopy copy(bytes);
    if (copy.path().isEmpty())
        return std::nullopt;
    Edited edited;
    {
        QSettings settings(copy.path(), QSettings::IniFormat);
        if (value)
            settings.setValue(key, *value);
        else
            settings.remove(key);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
        edited.values = allValues(settings);
    }
    QFile file(copy.path());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIni).noquote() << "cannot read settings back from" << copy.path() << ":"
                                   << file.errorString();
        return std::nullopt;
    }
    edited.bytes = file.readAll();
    return edited;
}

} // namespace ZunoIniBytes
