// ZunoLanguagePackLoad: loads FILE as the German language pack of a store that searches only a
// temporary folder, through the first German text lookup (as `zunoText` loads packs), and prints what
// "Settings" became, the time the lookup took and the process's peak resident memory (a pack the store
// refuses leaves its log line on standard error). With
// --write-bomb MIB it first writes FILE: a compressed pack of a few hundred KiB whose one template
// decodes to MIB MiB. Exit 0 when the lookup returned, whatever it found; 1 on a usage or file error.
//
//   ZunoLanguagePackLoad [--write-bomb MIB] FILE
#include "ZunoLZFSEBomb.h"
#include "ZunoLocalizationStore.h"
#include "ZunoResidentMemory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads FILE as a language pack through a text lookup and prints the time and peak memory it cost."));
    parser.addHelpOption();
    const QCommandLineOption bombOption(QStringLiteral("write-bomb"),
        QStringLiteral("First write FILE: a compressed pack whose template decodes to MIB MiB."),
        QStringLiteral("MIB"));
    parser.addOption(bombOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The pack (.json or .json.lzfse)."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    const QString path = parser.positionalArguments().constFirst();

    if (parser.isSet(bombOption)) {
        bool ok = false;
        const qint64 mib = parser.value(bombOption).toLongLong(&ok);
        if (!ok || mib < 1 || mib > 4000) {
            std::fprintf(stderr, "ZunoLanguagePackLoad: --write-bomb takes 1 to 4000 MiB\n");
            return 1;
        }
        const QByteArray bomb
            = ZunoLZFSEBomb::repeating(R"({"strings":{"Settings":"Einstellungen"},"templates":{"{0} a)",
                std::size_t(mib) << 20, R"(":"{0} b"}})");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bomb) != bomb.size()) {
            std::fprintf(stderr, "ZunoLanguagePackLoad: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s: %lld bytes, decoding to %lld MiB\n", qPrintable(path),
            static_cast<long long>(bomb.size()), static_cast<long long>(mib));
    }

    QTemporaryDir folder;
    const QString name = path.endsWith(QLatin1String(".lzfse")) ? QStringLiteral("de.json.lzfse")
                                                                : QStringLiteral("de.json");
    if (!folder.isValid() || !QFile::copy(path, folder.filePath(name))) {
        std::fprintf(stderr, "ZunoLanguagePackLoad: cannot read %s\n", qPrintable(path));
        return 1;
    }
    ZunoLocalizationStore store({ folder.path() });
    const auto start = std::chrono::steady_clock::now();
    const QString text = store.resolve(std::nullopt, QStringLiteral("Settings"), QString(), ZunoLanguage::de);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("pack %s: \"Settings\" -> \"%s\" in %.1f ms, peak resident memory %.1f MiB\n",
        qPrintable(path), qPrintable(text), elapsed.count(),
        double(ZunoResidentMemory::field("VmHWM")) / (1024.0 * 1024.0));
    return 0;
}
