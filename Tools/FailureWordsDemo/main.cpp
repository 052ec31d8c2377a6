// Prints the words of real failures in both studio languages, one line each ("<case> <language>: <words>"):
//   --read-only DIR  a snapshot saved into DIR (a read-only mount, say)
//   --full DIR       a snapshot saved into DIR on a full disk
//   --wallet DIR     the wallet's sign-out (its token forgotten) in DIR, made immutable meanwhile (root)
// Exit 0 when every asked case failed and was said, 1 otherwise (a write that went through included).
#include "ZunoAtomicFile.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsError.h"
#include "ZunoText.h"
#include "ZunoToolCommandLine.h"
#include "ZunoWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void say(const char *name, const std::function<QString(ZunoLanguage)> &words)
{
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr })
        std::printf("%s %s: %s\n", name, language == ZunoLanguage::en ? "en" : "tr",
            words(language).toUtf8().constData());
}

// A snapshot written as the studio writes it, its failure said as the studio's toast says it.
bool snapshot(const char *name, const QString &folder)
{
    ZunoWords failure;
    if (ZunoAtomicFile::write(
            QDir(folder).filePath(QStringLiteral("snapshot.png")), QByteArray(64 * 1024, 'x'), &failure)) {
        std::printf("%s: saved, no failure\n", name);
        return false;
    }
    say(name, [&](ZunoLanguage language) {
        return zunoText(QStringLiteral("The snapshot could not be saved: %1"),
            QStringLiteral("Fotoğraf kaydedilemedi: %1"), language)
            .arg(zunoText(failure, language));
    });
    return true;
}

// Sets or clears the folder's immutable flag; 0, or the errno.
int setImmutable(const QString &folder, bool immutable)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    if (error == 0) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        error = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
    }
    ::close(fd);
    return error;
}

// A signed-in wallet whose folder then refuses new files (its lock file gone): the sign-out's words.
bool wallet(const QString &folder)
{
    const ZunoCreditsAccountManager manager(folder);
    if (!manager.saveToken(QStringLiteral("token"))) {
        std::printf("wallet: the token could not be saved first\n");
        return false;
    }
    QFile::remove(QDir(folder).filePath(QStringLiteral(".account.lock")));
    if (const int error = setImmutable(folder, true)) {
        std::printf("wallet: the folder cannot be made immutable (errno %d)\n", error);
        return false;
    }
    bool said = false;
    try {
        manager.clearLocalToken();
        std::printf("wallet: signed out, no failure\n");
    } catch (const ZunoCreditsError &error) {
        say("wallet", [&](ZunoLanguage language) { return error.description(language); });
        said = true;
    }
    setImmutable(folder, false);
    return said;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const char *usage = "usage: FailureWordsDemo [--read-only DIR] [--full DIR] [--wallet DIR]\n"
                        "  prints the words of real failures in English and Turkish, one line each:\n"
                        "  --read-only DIR  a snapshot saved into DIR (a read-only mount, say)\n"
                        "  --full DIR       a snapshot saved into DIR on a full disk\n"
                        "  --wallet DIR     the wallet's sign-out in DIR, made immutable meanwhile (root)\n"
                        "  exit status 1 when an asked case did not fail or could not be set up\n";
    if (const auto code
        = zunoCheckToolArguments(argc, argv, usage, { "--read-only=", "--full=", "--wallet=" }))
        return *code;
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = true;
    for (qsizetype index = 1; index + 1 < arguments.size(); index += 2) {
        const QString &option = arguments[index];
        const QString &folder = arguments[index + 1];
        if (option == QLatin1String("--read-only"))
            ok = snapshot("snapshot, read-only folder", folder) && ok;
        else if (option == QLatin1String("--full"))
            ok = snapshot("snapshot, full disk", folder) && ok;
        else if (option == QLatin1String("--wallet"))
            ok = wallet(folder) && ok;
    }
    return ok ? 0 : 1;
}
