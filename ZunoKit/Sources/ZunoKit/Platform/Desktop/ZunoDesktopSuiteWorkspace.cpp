/*
 * Implements the Linux desktop workspace: the running list merges the session bus's well-known
 * names with this user's live processes read from /proc, activation sends
 * org.freedesktop.Application's Activate without waiting for an answer, desktop entries are handed
 * to ZunoDesktopEntryLauncher over the same connection, and installed entries are looked for in
 * the XDG data folders. The /proc helpers read at most 64 KiB per file and drop dead processes and
 * processes of other users. The two static helpers build the Activate call from a bus name alone,
 * so they need no connection.
 */
#include "ZunoDesktopSuiteWorkspace.h"

#include "ZunoDesktopEntryLauncher.h"
#include "ZunoPaths.h"
#include "ZunoStartupToken.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");

// Gives empty bytes when the file cannot be opened; isZombie then counts the process as dead and
// executableName as nameless, so a process that exits while the list is built is dropped.
QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(64 * 1024);
}

// Zombies (Z) and dead tasks (X) are no longer running applications.
bool isZombie(const QByteArray &procDir)
{
    const QByteArray stat = readSmallFile(procDir + "/stat");
    // "pid (comm) S ...": comm may hold spaces and parentheses, so look after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    // A missing or cut-off stat counts as dead. Example: in "123 (a b) S 1" the last ')' is at 8,
    // so the state is read at 10: 'S'.
    if (close < 0 || close + 2 >= stat.size())
        return true;
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

// The file name of the process's executable, else of its argv[0]; empty when neither is readable.
QString executableName(const QByteArray &procDir)
{
    char target[4096];
    // One byte is held back and the returned length is used as is, because readlink does not end
    // the name with a NUL.
    const ssize_t length = ::readlink((procDir + "/exe").constData(), target, sizeof target - 1);
    if (length > 0) {
        QString path = QFile::decodeName(QByteArray(target, length));
        // An executable replaced on disk (an upgrade) keeps running under its old name.
        const QString deleted = QStringLiteral(" (deleted)");
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        return QFileInfo(path).fileName();
    }
    const QByteArray cmdline = readSmallFile(procDir + "/cmdline");
    // Without any NUL, indexOf gives -1 and left(-1) keeps the whole command line.
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    return argv0.isEmpty() ? QString() : QFileInfo(QFile::decodeName(argv0)).fileName();
}

std::vector<ZunoRunningApplication> userProcesses()
{
    std::vector<pid_t> pids;
    if (DIR *proc = ::opendir("/proc")) {
        while (const dirent *entry = ::readdir(proc)) {
            char *end = nullptr;
            // Only names made wholly of digits are pids: "self" and "." stop strtol at once and
            // are skipped.
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid > 0 && end && *end == '\0')
                pids.push_back(pid_t(pid));
        }
        ::closedir(proc);
    }
    // The interface promises processes in pid order, and readdir gives no order.
    std::sort(pids.begin(), pids.end());

    const uid_t me = ::getuid();
    std::vector<ZunoRunningApplication> processes;
    for (const pid_t pid : pids) {
        const QByteArray dir = "/proc/" + QByteArray::number(pid);
        struct stat info;
        // The owner of /proc/<pid> is the process's user; a process that exited in the meantime
        // fails stat and is skipped.
        if (::stat(dir.constData(), &info) != 0 || info.st_uid != me || isZombie(dir))
            continue;
        const QString name = executableName(dir);
        if (!name.isEmpty())
            processes.push_back({ std::nullopt, name, pid });
    }
    return processes;
}

} // namespace

ZunoDesktopSuiteWorkspace::ZunoDesktopSuiteWorkspace(const QDBusConnection &connection)
    : m_connection(connection)
{
}

std::vector<ZunoRunningApplication> ZunoDesktopSuiteWorkspace::runningApplications()
{
    std::vector<ZunoRunningApplication> running;
    // A disconnected bus gives no bus names, but processes are still listed.
    if (QDBusConnectionInterface *bus = m_connection.isConnected() ? m_connection.interface() : nullptr) {
        const QDBusReply<QStringList> names = bus->registeredServiceNames();
        if (names.isValid()) {
            for (const QString &name : names.value()) {
                // Unique names (":1.42") belong to connections, not to applications.
                if (!name.startsWith(QLatin1Char(':')))
                    running.push_back({ name, std::nullopt, 0 });
            }
        }
    }
    // Appended after the bus names, so bus names come first as the interface promises.
    std::vector<ZunoRunningApplication> processes = userProcesses();
    running.insert(
        running.end(), std::make_move_iterator(processes.begin()), std::make_move_iterator(processes.end()));
    return running;
}

void ZunoDesktopSuiteWorkspace::activate(const QString &busName)
{
    // Sent without waiting: the owner may be busy, and the caller is the main thread.
    if (!m_connection.send(activateMessage(busName, ZunoStartupToken::make())))
        qWarning("ZunoDesktopSuiteWorkspace: cannot send Activate to %s", qPrintable(busName));
}

ZunoDesktopEntryStart ZunoDesktopSuiteWorkspace::openDesktopEntry(const QString &path, bool activates)
{
    return ZunoDesktopEntryLauncher::open(path, activates, m_connection);
}

QStringList ZunoDesktopSuiteWorkspace::applicationFolders()
{
    // The user's own folder comes first because it is the most preferred.
    QStringList folders { ZunoPaths::applicationSupport() + QStringLiteral("/applications") };
    // Empty parts are skipped: "::/usr/share" gives only "/usr/share"; an unset or all-empty
    // variable gives the two defaults.
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") };
    for (const QString &dir : std::as_const(dataDirs)) {
        // cleanPath drops a trailing slash: "/usr/share/" becomes "/usr/share/applications".
        if (QDir::isAbsolutePath(dir))
            folders.append(QDir::cleanPath(dir) + QStringLiteral("/applications"));
    }
    return folders;
}

QDBusMessage ZunoDesktopSuiteWorkspace::activateMessage(
    const QString &busName, const std::optional<QString> &token)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        busName, objectPathForBusName(busName), kApplicationInterface, QStringLiteral("Activate"));
    QVariantMap platformData;
    // Without a token, the platform data is still sent, just empty.
    if (token) {
        platformData.insert(QStringLiteral("desktop-startup-id"), *token);
        platformData.insert(QStringLiteral("activation-token"), *token);
    }
    call << platformData;
    return call;
}

QString ZunoDesktopSuiteWorkspace::objectPathForBusName(const QString &busName)
{
    // Example: "com.example-app.Mail" becomes "/com/example_app/Mail".
    QString path = QLatin1Char('/') + busName;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}
