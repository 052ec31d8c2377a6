/*
 * Finds the source tree once per process, from ZUNO_SOURCE_DIR or else from a zuno-source-dir note
 * beside the running program, and aborts if neither gives one. The other functions join paths onto
 * that folder.
 */
#include "ZunoSourcePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

QString programDirectory()
{
    // /proc/self/exe works before a QCoreApplication exists (static test tables, tools' option parsing).
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString findSourceDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZUNO_SOURCE_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    QFile note(QDir(programDirectory()).filePath(QStringLiteral("zuno-source-dir")));
    if (note.open(QIODevice::ReadOnly)) {
        // Only the first 4096 bytes are read; a path that is empty or is no folder falls through
        // to the abort.
        const QString path = QString::fromUtf8(note.read(4096)).trimmed();
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return QDir::cleanPath(path);
    }
    std::fprintf(stderr, "The source tree is unknown: %s has no readable zuno-source-dir and ZUNO_SOURCE_DIR "
                         "is unset.\n", qPrintable(programDirectory()));
    std::abort();
}

} // namespace

QString zunoSourceDir()
{
    // Being a function-local static, the lookup, and any abort, happens on the first call only and
    // is thread-safe.
    static const QString dir = findSourceDir();
    return dir;
}

QString zunoSourcePath(const QString& relative)
{
    // This is plain concatenation, so `relative` must start with a slash; for example, "/src"
    // gives <source>/src.
    return zunoSourceDir() + relative;
}

QString zunoTestData(const QString& relative)
{
    return zunoSourceDir() + QStringLiteral("/TestData") + relative;
}

QString zunoBuiltProgram(const QString& name)
{
    return QDir(programDirectory()).filePath(name);
}
