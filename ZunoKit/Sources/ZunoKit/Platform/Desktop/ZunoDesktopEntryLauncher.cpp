#include "ZunoDesktopEntryLauncher.h"

#include "ZunoDesktopEntryCommand.h"
#include "ZunoDesktopSuiteWorkspace.h"
#include "ZunoDetachedProcess.h"
#include "ZunoFileGate.h"
#include "ZunoStartupToken.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <memory>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

namespace {

QString stringKey(GDesktopAppInfo *info, const char *key)
{
    gchar *value = g_desktop_app_info_get_string(info, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

ZunoDesktopEntryStart failed(const QString &path, const QString &why)
{
    qWarning("ZunoDesktopEntryLauncher: cannot start %s: %s", qPrintable(path), qPrintable(why));
    return { false, why, nullptr };
}

// Why GIO refused an entry that is there (`file`, none when its bytes are not a key file): most often
// its Exec program is missing or not executable, which the user can mend once told.
QString refusal(const QString &path, GKeyFile *file)
{
    QString why = path + QStringLiteral(" is not a usable desktop entry");
    if (!file)
        return why;
    gchar *exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    gint argc = 0;
    gchar **argv = nullptr;
    if (!exec || !*exec || !g_shell_parse_argv(exec, &argc, &argv, nullptr)) {
        why = path + QStringLiteral(" has no usable Exec line");
    } else if (gchar *found = g_find_program_in_path(argv[0])) {
        g_free(found);
    } else {
        const QString program = QFile::decodeName(argv[0]);
        const bool there = program.contains(QLatin1Char('/')) && QFileInfo::exists(program);
        why = program + QStringLiteral(": ") + qt_error_string(there ? EACCES : ENOENT);
    }
    g_strfreev(argv);
    g_free(exec);
    return why;
}

struct KeyFileUnref {
    void operator()(GKeyFile *file) const { g_key_file_unref(file); }
};

// The terminals an entry with Terminal=true may run in, the most preferred first, each with the
// argument after which it takes the command to run.
struct Terminal {
    const char *program;
    const char *commandArgument;
};
constexpr Terminal kTerminals[] = { { "x-terminal-emulator", "-e" }, { "xdg-terminal-exec", nullptr },
    { "kgx", "-e" }, { "gnome-terminal", "--" }, { "mate-terminal", "-x" }, { "xfce4-terminal", "-x" },
    { "tilix", "-e" }, { "konsole", "-e" }, { "nxterm", "-e" }, { "color-xterm", "-e" }, { "rxvt", "-e" },
    { "dtterm", "-e" }, { "xterm", "-e" } };

// The command put into the first terminal found on PATH; none when there is none.
std::optional<ZunoDesktopEntryCommand> inTerminal(const ZunoDesktopEntryCommand &command)
{
    for (const Terminal &terminal : kTerminals) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(terminal.program));
        if (found.isEmpty())
            continue;
        QStringList arguments;
        if (terminal.commandArgument)
            arguments << QString::fromLatin1(terminal.commandArgument);
        arguments << command.program << command.arguments;
        return ZunoDesktopEntryCommand { found, arguments };
    }
    return std::nullopt;
}

// Runs the entry's Exec line itself, so that a program that cannot be executed (a missing
// interpreter, say) is a failed start and a started one can be watched: GIO's launch helper would
// report the helper's own start. In a terminal, the terminal is the program watched.
ZunoDesktopEntryStart startExec(
    GDesktopAppInfo *info, const QString &path, const std::optional<QString> &token)
{
    auto command
        = ZunoDesktopEntryCommand::parse(QString::fromUtf8(g_app_info_get_commandline(G_APP_INFO(info))),
            QString::fromUtf8(g_app_info_get_name(G_APP_INFO(info))), stringKey(info, "Icon"), path);
    if (!command)
        return failed(path, path + QStringLiteral(" has no usable Exec line"));
    if (g_desktop_app_info_get_boolean(info, "Terminal")) {
        command = inTerminal(*command);
        if (!command)
            return failed(path, QStringLiteral("no terminal program was found to run it in"));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A token is only for the start it was made for; an inherited one would be stale.
    environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (token) {
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), *token);
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), *token);
    }
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), path);
    const QString directory = stringKey(info, "Path");
    QString failure;
    std::unique_ptr<ZunoDetachedProcess> program
        = ZunoDetachedProcess::start({ command->program, command->arguments, environment.toStringList(),
                                         directory.isEmpty() ? std::nullopt : std::optional(directory) },
            &failure);
    if (!program)
        return failed(path, failure);
    return { true, QString(), ZunoDesktopEntryWatch::program(std::move(program)) };
}

// How long the activation's answer is awaited at most; its watch stops looking well before.
constexpr int kActivationReplyMs = 25000;
// QtDBus has no timed wait for a reply: while one is awaited, it is looked at this often.
constexpr int kReplyLookMs = 10;

// The answer to Activate: the bus starts the service, which answers once it owns its name; an error
// says why it could not (no such service, its program failed or could not be run).
class ActivationWatch final : public ZunoDesktopEntryWatch {
public:
    explicit ActivationWatch(QDBusPendingCall call)
        : m_call(std::move(call))
    {
    }

    State wait(int timeoutMs) override
    {
        if (m_state != State::starting)
            return m_state;
        const QDeadlineTimer deadline(timeoutMs);
        while (!m_call.isFinished() && !deadline.hasExpired())
            QThread::msleep(ulong(std::min<qint64>(deadline.remainingTime(), kReplyLookMs)));
        if (!m_call.isFinished())
            return m_state;
        if (m_call.isError()) {
            m_seen = m_call.error().message();
            m_state = State::failed;
        } else {
            m_state = State::up;
        }
        return m_state;
    }

    QString seen() const override { return m_seen; }

private:
    QDBusPendingCall m_call;
    State m_state = State::starting;
    QString m_seen;
};

// Activates a DBusActivatable entry's application on the bus, which starts it if need be.
ZunoDesktopEntryStart activateOnBus(
    const QString &busName, const QDBusConnection &bus, const std::optional<QString> &token)
{
    QDBusConnection connection = bus;
    QDBusPendingCall call = connection.asyncCall(
        ZunoDesktopSuiteWorkspace::activateMessage(busName, token), kActivationReplyMs);
    return { true, QString(), std::make_shared<ActivationWatch>(std::move(call)) };
}

// The bus name of a DBusActivatable entry: its file name without ".desktop", when that is a bus name.
std::optional<QString> activationName(GDesktopAppInfo *info, const QString &path)
{
    if (!g_desktop_app_info_get_boolean(info, "DBusActivatable"))
        return std::nullopt;
    const QString file = QFileInfo(path).fileName();
    const QString suffix = QStringLiteral(".desktop");
    if (!file.endsWith(suffix))
        return std::nullopt;
    const QString name = file.chopped(suffix.size());
    if (!g_dbus_is_name(name.toUtf8().constData()))
        return std::nullopt;
    return name;
}

} // namespace

ZunoDesktopEntryStart ZunoDesktopEntryLauncher::open(
    const QString &path, bool activates, const QDBusConnection &bus)
{
    // GIO would open the entry itself, with a blocking open: it is handed the bytes the gate read, so
    // a FIFO put in the entry's place, before the gate looks or after, is refused and never waited on.
    constexpr qint64 kMaxEntryBytes = 1024 * 1024;
    const ZunoFileRead entry = ZunoFileGate::read(path, kMaxEntryBytes);
    if (entry.refused())
        return failed(path, path + QStringLiteral(": ") + entry.reason);
    const std::unique_ptr<GKeyFile, KeyFileUnref> file(g_key_file_new());
    const bool loaded = entry
        && g_key_file_load_from_data(
            file.get(), entry.bytes.constData(), gsize(entry.bytes.size()), G_KEY_FILE_NONE, nullptr);
    GDesktopAppInfo *info = loaded ? g_desktop_app_info_new_from_keyfile(file.get()) : nullptr;
    if (!info)
        return failed(path, refusal(path, loaded ? file.get() : nullptr));
    // A start that should come forward carries a startup token in its environment; the window
    // manager may keep one without it behind the window the user is in.
    std::optional<QString> token;
    if (activates)
        token = ZunoStartupToken::make();
    // Without a bus, or a name to activate, the Exec line is run, as the desktop's own launcher does.
    const std::optional<QString> busName = activationName(info, path);
    ZunoDesktopEntryStart start
        = busName && bus.isConnected() ? activateOnBus(*busName, bus, token) : startExec(info, path, token);
    g_object_unref(info);
    return start;
}
