/*
 * Names the suite's shared folder and the paths inside it, and creates subfolders on demand. The
 * base is the given folder, cleaned, or a fixed folder under application support. filePath joins
 * names onto that base. ensureSubfolder walks up from its target to the nearest existing folder,
 * then makes each missing one, outermost first and owner-only.
 */
#include "ZunoSuiteFolder.h"

#include "ZunoPaths.h"
#include "ZunoSystemErrorWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

ZunoSuiteFolder::ZunoSuiteFolder(std::optional<QString> baseFolder)
    : m_path(baseFolder ? QDir::cleanPath(*baseFolder)
                        : ZunoPaths::applicationSupport() + QStringLiteral("/Quarnwell/SuiteTelemetry"))
{
}

QString ZunoSuiteFolder::filePath(const QString &name) const
{
    // An empty name gives the base itself, which is how ensureSubfolder with an empty name creates
    // the base folder.
    return name.isEmpty() ? m_path : m_path + QLatin1Char('/') + name;
}

std::optional<QString> ZunoSuiteFolder::ensureSubfolder(const QString &name, QString *failure) const
{
    const QString target = QDir::cleanPath(QDir(filePath(name)).absolutePath());
    // The missing folders, outermost first.
    QStringList missing;
    // Stops at the first existing folder, or at the root, whose parent is itself; for /a/b/c with
    // only /a existing, missing becomes /a/b then /a/b/c.
    for (QString folder = target; !QFileInfo(folder).isDir();) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(folder);
        // Another process may make the same folder at the same moment.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            if (failure)
                *failure = QStringLiteral("cannot create %1: %2")
                               .arg(folder, ZunoSystemErrorWords::english(errno));
            return std::nullopt;
        }
    }
    // A plain file at the target makes mkdir fail with EEXIST, which passes the loop above, so the
    // target is checked once more to be a folder.
    if (!QFileInfo(target).isDir()) {
        if (failure)
            *failure = QStringLiteral("%1 is not a folder").arg(target);
        return std::nullopt;
    }
    return target;
}
