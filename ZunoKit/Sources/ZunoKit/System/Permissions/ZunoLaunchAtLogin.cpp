/*
 * Turns starting at login on and off through an XDG autostart desktop entry named after the bundle
 * identifier. setEnabled writes the whole entry at once, with the running executable quoted by
 * execValue, or deletes it. isEnabled reads the [Desktop Entry] group back through
 * readDesktopEntry and counts the entry as on unless it lacks Exec or is marked hidden or
 * disabled.
 */
#include "ZunoLaunchAtLogin.h"

#include "ZunoAtomicFile.h"
#include "ZunoBundle.h"
#include "ZunoFileGate.h"
#include "ZunoPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZunoLaunchAtLogin {

namespace {

// Characters that the desktop entry format requires a quoted argument for.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// The bundle's CFBundleDisplayName, or the application name when that is missing or empty.
QString displayName()
{
    const QString name
        = ZunoBundle::main().infoDictionary.value(QStringLiteral("CFBundleDisplayName")).toString();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// The [Desktop Entry] group's key=value lines; later groups and comments are ignored.
QMap<QString, QString> readDesktopEntry(const QString &path)
{
    // An entry is a few lines; more is not one of ours.
    constexpr qint64 kMaxEntryBytes = 64 * 1024;
    QMap<QString, QString> entry;
    const ZunoFileRead file = ZunoFileGate::read(path, kMaxEntryBytes);
    bool inGroup = false;
    // Lines before any group header count as outside the group; a key given twice keeps its last
    // value, and a localized key such as Name[fr] stays a key of its own.
    for (const QByteArray &text : file.bytes.split('\n')) {
        const QString line = QString::fromUtf8(text).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals > 0 skips lines without '=' and lines whose key would be empty.
        if (inGroup && equals > 0)
            entry.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

} // namespace

QString entryPath()
{
    return ZunoPaths::configuration() + QStringLiteral("/autostart/") + ZunoBundle::main().bundleIdentifier
        + QStringLiteral(".desktop");
}

QString execValue(const QString &program)
{
    QString argument = program;
    // An empty program must still be one argument, so it is quoted as two double quotes.
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c);
    if (needsQuotes) {
        QString quoted;
        for (QChar c : argument) {
            // These four keep a meaning inside quotes, so they get a backslash: /opt/a$b becomes
            // "/opt/a\$b", and that backslash is doubled below.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // A string value escapes its backslashes once more; '%' would start a field code.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A path such as /opt/50% has no reserved character, so it is not quoted and comes out as
    // /opt/50%%.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

bool isEnabled()
{
    const QMap<QString, QString> entry = readDesktopEntry(entryPath());
    if (entry.value(QStringLiteral("Exec")).isEmpty())
        return false;
    // An absent Hidden or X-GNOME-Autostart-enabled key leaves the entry on; only an explicit
    // value turns it off.
    if (entry.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    return entry.value(QStringLiteral("X-GNOME-Autostart-enabled"))
               .compare(QLatin1String("false"), Qt::CaseInsensitive)
        != 0;
}

bool setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);

    const QString program = QCoreApplication::applicationFilePath();
    // A newline would end the Exec line and start another key, so such a path is refused; the
    // autostart directory is created when missing.
    if (program.isEmpty() || program.contains(QLatin1Char('\n')) || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QString name = displayName();
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, execValue(program));
    return ZunoAtomicFile::write(path, text.toUtf8());
}

} // namespace ZunoLaunchAtLogin
