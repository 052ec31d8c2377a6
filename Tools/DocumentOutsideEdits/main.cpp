// ZunoDocumentOutsideEdits: runs a studio process (the real view model and store, headless, through
// ZunoDocumentTwoStudios --studio) on a temporary home and changes its document from outside while it
// runs, as the user does: by hand in an editor (Alpha deleted, Bravo renamed, written as a copy renamed
// into place), by a sync tool (another computer's copy: Charlie deleted there, Echo added), by restoring
// a backup (taken before the studio's last script). For each it prints the scripts the document holds
// after the studio's next save and after its quit, and after a quit with nothing changed, with the
// notices the studio showed. Then it times the studio's saves with nothing changed outside.
//
//   ZunoDocumentOutsideEdits [--studio PROGRAM] [--before PROGRAM] [--saves N]
#include "CamScriptStore.h"
#include "ZunoToolCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 60'000;

// One studio process on a home of its own, seeded with Alpha, Bravo and Charlie.
class Studio {
public:
    explicit Studio(const QString &program)
    {
        m_folder = QDir(m_home.path()).filePath(QStringLiteral("XDG_DATA_HOME/ZunoCam"));
        CamPersistedPayload seed;
        seed.scripts.clear();
        for (const char *title : { "Alpha", "Bravo", "Charlie" })
            seed.scripts.emplace_back(QUuid::createUuid(), QString::fromLatin1(title),
                QStringLiteral("Body of %1").arg(QString::fromLatin1(title)),
                QDateTime::currentDateTimeUtc().addSecs(-3600));
        m_ready = bool(CamScriptStore(m_folder).save(seed));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        for (const char *variable :
            { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            environment.insert(
                QString::fromLatin1(variable), QDir(m_home.path()).filePath(QString::fromLatin1(variable)));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, { QStringLiteral("--studio"), QStringLiteral("S") });
        m_ready = m_ready && m_process.waitForStarted(kWaitMs);
    }

    ~Studio()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kWaitMs))
                m_process.kill();
        }
    }

    bool ready() const { return m_ready; }
    QString documentPath() const { return QDir(m_folder).filePath(QStringLiteral("zunocam-store.json")); }

    // "add" (a script made and saved) or "quit" (the studio's quit); false when it did not answer.
    bool ask(const char *command)
    {
        if (m_process.write(QByteArray(command) + '\n') < 0)
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return false;
        }
        const QStringList answer = QString::fromLocal8Bit(m_process.readLine()).trimmed().split(u' ');
        m_notices = answer.value(2, QStringLiteral("0")).toInt();
        if (QByteArray(command) == "quit")
            return m_process.waitForFinished(kWaitMs) && m_process.exitCode() == 0;
        return true;
    }

    int notices() const { return m_notices; }

    QString titles() const
    {
        QStringList titles;
        for (const TeleprompterScript &script : CamScriptStore(m_folder).load().scripts)
            titles << script.title;
        return titles.join(QStringLiteral(", "));
    }

private:
    QTemporaryDir m_home;
    QString m_folder;
    QProcess m_process;
    bool m_ready = false;
    int m_notices = 0;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As an editor's safe save, a sync tool or a restore writes it: a copy beside it, renamed into place.
bool replace(const QString &path, const QByteArray &bytes)
{
    const QString copy = path + QStringLiteral(".edit~");
    QFile::remove(copy);
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

// The document's scripts edited as JSON text, every other key as it was, written as a person's editor
// would (indented by four).
bool editScripts(const QString &path, const std::function<void(QJsonArray &)> &edit)
{
    QJsonObject document = QJsonDocument::fromJson(readAll(path)).object();
    QJsonArray scripts = document.value(QStringLiteral("scripts")).toArray();
    edit(scripts);
    document.insert(QStringLiteral("scripts"), scripts);
    return replace(path, QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void removeTitled(QJsonArray &scripts, const QString &title)
{
    for (qsizetype index = 0; index < scripts.size(); ++index) {
        if (scripts[index].toObject().value(QStringLiteral("title")).toString() == title) {
            scripts.removeAt(index);
            return;
        }
    }
}

struct Change {
    const char *name;
    // The document's path, and its bytes as they were before the studio's last save.
    std::function<bool(const QString &path, const QByteArray &backup)> make;
};

const std::vector<Change> &changes()
{
    static const std::vector<Change> all = {
        { "by hand: Alpha deleted, Bravo renamed",
            [](const QString &path, const QByteArray &) {
                return editScripts(path, [](QJsonArray &scripts) {
                    removeTitled(scripts, QStringLiteral("Alpha"));
                    for (qsizetype index = 0; index < scripts.size(); ++index) {
                        QJsonObject script = scripts[index].toObject();
                        if (script.value(QStringLiteral("title")).toString() == QLatin1String("Bravo")) {
                            script.insert(QStringLiteral("title"), QStringLiteral("Bravo renamed"));
                            scripts[index] = script;
                        }
                    }
                });
            } },
        { "a sync: Charlie deleted there, Echo added",
            [](const QString &path, const QByteArray &) {
                return editScripts(path, [](QJsonArray &scripts) {
                    removeTitled(scripts, QStringLiteral("Charlie"));
                    scripts.append(
                        QJsonObject { { QStringLiteral("id"),
                                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() },
                            { QStringLiteral("title"), QStringLiteral("Echo") },
                            { QStringLiteral("body"), QStringLiteral("Body of Echo") },
                            { QStringLiteral("updatedAt"), QStringLiteral("2026-03-01T09:00:00Z") } });
                });
            } },
        { "a backup restored (from before S 2)",
            [](const QString &path, const QByteArray &backup) { return replace(path, backup); } },
    };
    return all;
}

// One change on a studio that made S 1 and S 2; then either its next save (S 3 made) and its quit, or
// its quit alone. False when the studio failed.
bool runChange(const QString &program, const Change &change, bool saveFirst)
{
    Studio studio(program);
    if (!studio.ready() || !studio.ask("add"))
        return false;
    const QByteArray backup = readAll(studio.documentPath());
    if (!studio.ask("add") || !change.make(studio.documentPath(), backup))
        return false;
    std::printf("    outside:        %s\n", qPrintable(studio.titles()));
    if (saveFirst) {
        if (!studio.ask("add"))
            return false;
        std::printf("    next save:      %s (notices %d)\n", qPrintable(studio.titles()), studio.notices());
    }
    if (!studio.ask("quit"))
        return false;
    std::printf("    %s%s (notices %d)\n",
        saveFirst ? "then the quit:  " : "quit alone:     ", qPrintable(studio.titles()), studio.notices());
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage
        = "usage: ZunoDocumentOutsideEdits [--studio PROGRAM] [--before PROGRAM] [--saves N]\n"
          "  runs a headless studio (PROGRAM --studio S, a ZunoDocumentTwoStudios; this build's by\n"
          "  default) on a temporary home, makes scripts S 1 and S 2, then changes its document from\n"
          "  outside: by hand (Alpha deleted, Bravo renamed), by a sync (Charlie deleted there, Echo\n"
          "  added), by restoring a backup taken before S 2. Prints the scripts the document holds after\n"
          "  the studio's next save (S 3 made) and its quit, and after a quit with nothing changed, with\n"
          "  the notices it showed. Then times N saves (40 by default; 0: none) with nothing changed\n"
          "  outside: the studio's round trip of making a script and saving it, in ms.\n"
          "  --before PROGRAM  the same with another build's ZunoDocumentTwoStudios first, in one run\n"
          "                    (its saves timed in turn with this build's).\n"
          "  Exit status 2 when a studio failed.\n";
    if (const auto exitCode
        = zunoCheckToolArguments(argc, argv, usage, { "--studio=", "--before=", "--saves=" }))
        return *exitCode;
    const QStringList arguments = QCoreApplication::arguments();
    QString program
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ZunoDocumentTwoStudios"));
    QString before;
    int saves = 40;
    bool ok = arguments.size() % 2 == 1;
    for (qsizetype index = 1; ok && index + 1 < arguments.size(); index += 2) {
        if (arguments[index] == QLatin1String("--studio"))
            program = arguments[index + 1];
        else if (arguments[index] == QLatin1String("--before"))
            before = arguments[index + 1];
        else if (arguments[index] == QLatin1String("--saves"))
            saves = arguments[index + 1].toInt(&ok);
        else
            ok = false;
    }
    if (!ok || saves < 0 || saves > 1000) {
        std::fputs(usage, stderr);
        return 2;
    }
    QStringList programs;
    if (!before.isEmpty())
        programs << before;
    programs << program;

    for (const Change &change : changes()) {
        std::printf("%s\n", change.name);
        for (const QString &studio : programs) {
            std::printf("  %s\n", qPrintable(studio));
            for (const bool saveFirst : { true, false }) {
                if (!runChange(studio, change, saveFirst)) {
                    std::fprintf(stderr, "the studio %s failed\n", qPrintable(studio));
                    return 2;
                }
            }
        }
    }
    if (saves == 0)
        return 0;

    // Saves with nothing changed outside, each build's in turn, so both see the same moments.
    std::vector<std::unique_ptr<Studio>> studios;
    std::vector<std::vector<double>> times(std::size_t(programs.size()));
    for (const QString &studio : programs) {
        studios.push_back(std::make_unique<Studio>(studio));
        if (!studios.back()->ready()) {
            std::fprintf(stderr, "the studio %s failed\n", qPrintable(studio));
            return 2;
        }
    }
    QElapsedTimer timer;
    for (int round = 0; round < saves; ++round) {
        for (std::size_t index = 0; index < studios.size(); ++index) {
            timer.start();
            if (!studios[index]->ask("add")) {
                std::fprintf(stderr, "the studio %s failed\n", qPrintable(programs[qsizetype(index)]));
                return 2;
            }
            times[index].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("a script made and saved, nothing changed outside (%d saves each, ms):\n", saves);
    for (std::size_t index = 0; index < studios.size(); ++index)
        std::printf("  %-60s median %.2f  p90 %.2f  max %.2f\n", qPrintable(programs[qsizetype(index)]),
            percentile(times[index], 0.5), percentile(times[index], 0.9), percentile(times[index], 1.0));
    return 0;
}
