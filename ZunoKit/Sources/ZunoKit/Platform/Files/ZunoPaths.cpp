#include "ZunoPaths.h"

#include "ZunoFileGate.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // XDG says a relative path is invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(ZunoPaths::home() + QLatin1Char('/') + fallbackBelowHome);
}

// user-dirs.dirs is a few lines; more is not one.
constexpr qint64 kMaxUserDirsBytes = 64 * 1024;

// `variable` (XDG_VIDEOS_DIR, ...) from user-dirs.dirs, with $HOME expanded; empty when not set there.
// Read here rather than by QStandardPaths, whose blocking open would wait for ever on a FIFO.
QString userDir(QLatin1String variable)
{
    const ZunoFileRead file = ZunoFileGate::read(
        ZunoPaths::configuration() + QStringLiteral("/user-dirs.dirs"), kMaxUserDirsBytes);
    if (!file)
        return {};
    const QRegularExpression line(QStringLiteral("^\\s*%1\\s*=\\s*\"([^\"]*)\"").arg(variable));
    for (const QByteArray &text : file.bytes.split('\n')) {
        const auto match = line.match(QString::fromUtf8(text));
        if (!match.hasMatch())
            continue;
        QString path = match.captured(1);
        path.replace(QStringLiteral("$HOME"), ZunoPaths::home());
        if (QDir::isAbsolutePath(path) && QDir::cleanPath(path) != QDir::cleanPath(ZunoPaths::home()))
            return QDir::cleanPath(path);
    }
    return {};
}

} // namespace

namespace ZunoPaths {

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString applicationSupport()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString caches()
{
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString configuration()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString movies()
{
    const QString configured = userDir(QLatin1String("XDG_VIDEOS_DIR"));
    return configured.isEmpty() ? home() + QStringLiteral("/Videos") : configured;
}

QString pictures()
{
    const QString configured = userDir(QLatin1String("XDG_PICTURES_DIR"));
    return configured.isEmpty() ? home() + QStringLiteral("/Pictures") : configured;
}

} // namespace ZunoPaths
