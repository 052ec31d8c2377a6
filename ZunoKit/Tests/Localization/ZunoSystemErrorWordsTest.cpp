// The system's words for an errno follow the language chosen in the studio, whatever the environment's
// locale variables say: a child process is started with one of them set to the other language, says
// the words, and the parent reads them.
#include "ZunoSystemErrorWords.h"
#include "ZunoAtomicFile.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoTestTime.h"
#include "ZunoText.h"
#include "ZunoWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <ostream>

namespace {

// These variables pass from the parent test to the child process: the first marks the process as
// the child, and the second carries the read-only folder the child writes into.
const char *const kChildVariable = "ZUNO_SYSTEM_WORDS_CHILD";
const char *const kFolderVariable = "ZUNO_SYSTEM_WORDS_FOLDER";

// What the child says, one line each: "<name>\t<language>\t<words>".
struct Said {
    const char *name;
    const char *en;
    const char *tr;
};

// Each errno's expected words, English and Turkish. The parent compares against the column of the
// studio language.
const Said kSaid[] {
    { "EROFS", "Read-only file system", "Salt okunur dosya sistemi" },
    { "ENOSPC", "No space left on device", "Aygıtta boş yer kalmadı" },
    { "EPERM", "Operation not permitted", "İşleme izin verilmiyor" },
    { "EACCES", "Permission denied", "Erişim reddedildi" },
    { "EADDRINUSE", "Address already in use", "Adres zaten kullanımda" },
    { "EDQUOT", "Disk quota exceeded", "Disk kotası aşıldı" },
};

// A write into a folder that refuses new names: immutable for root (EPERM), mode 0500 for anyone else
// (EACCES).
const Said kRefusedWrite[] {
    { "EPERM", "creating a temporary file failed: Operation not permitted",
        "geçici dosya oluşturulamadı: İşleme izin verilmiyor" },
    { "EACCES", "creating a temporary file failed: Permission denied",
        "geçici dosya oluşturulamadı: Erişim reddedildi" },
};

// Maps a name from the tables to its errno, or to 0 for any other name. Child and parent both use
// it, so they agree on each number.
int errnoNamed(const QString &name)
{
    static const QMap<QString, int> errnos { { "EROFS", EROFS }, { "ENOSPC", ENOSPC }, { "EPERM", EPERM },
        { "EACCES", EACCES }, { "EADDRINUSE", EADDRINUSE }, { "EDQUOT", EDQUOT } };
    return errnos.value(name, 0);
}

struct Row {
    const char *name;
    ZunoLanguage studio;
    const char *variable; // set to the other language, the others unset
    const char *value;
};

// Lets gtest print a row by its name in failure messages.
std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << row.name;
}

// A parameterised fixture, one instance per Row below.
class ZunoSystemErrorWordsEnvironment : public testing::TestWithParam<Row> { };

} // namespace

// Runs only as the child of the test below: says every row of kSaid in both languages.
TEST(ZunoSystemErrorWordsChildRole, Say)
{
    // Skipped in a normal run, where the child variable is unset.
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs only as a child of ZunoSystemErrorWordsEnvironment";
    const auto say = [](const char *name, const ZunoWords &words) {
        for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
            // Prints both languages for each name. The parent keeps only the studio language's
            // line, which shows whether the variable set to the other language leaked into the
            // words.
            std::printf("%s\t%s\t%s\n", name, language == ZunoLanguage::en ? "en" : "tr",
                zunoText(words, language).toUtf8().constData());
        }
    };
    for (const Said &said : kSaid)
        say(said.name, ZunoWords::systemError(errnoNamed(QString::fromUtf8(said.name))));
    ZunoWords refused;
    const QString folder = qEnvironmentVariable(kFolderVariable);
    // The write must fail. errno is read right after it, so the parent can tell which
    // kRefusedWrite row applies.
    ASSERT_FALSE(ZunoAtomicFile::write(QDir(folder).filePath(QStringLiteral("photo.jpg")), "x", &refused));
    const int refusedErrno = errno;
    // Printed under both languages, so the parent finds it whatever the studio language is.
    std::printf("refused errno\ten\t%d\nrefused errno\ttr\t%d\n", refusedErrno, refusedErrno);
    say("refused", refused);
    std::fflush(stdout);
}

TEST_P(ZunoSystemErrorWordsEnvironment, SaidInTheChosenLanguage)
{
    const Row &row = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder must refuse new names before the child runs; otherwise the child's write would
    // succeed and its ASSERT_FALSE would fail.
    const ZunoReadOnlyFolder frozen(folder);
    ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All four locale variables are removed, and only the row's variable is set, to the other
    // language. Anything the child says in that language can then come only from this variable.
    for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QString::fromLatin1(row.variable), QString::fromLatin1(row.value));
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kFolderVariable), folder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Reruns this same test binary, filtered to the child test alone.
    child.start(
        QCoreApplication::applicationFilePath(), { "--gtest_filter=ZunoSystemErrorWordsChildRole.Say" });
    ASSERT_TRUE(child.waitForFinished(zunoTestMs(60'000)));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    QMap<QString, QString> words;
    // Lines without exactly three tab-separated fields, such as gtest's own output, are ignored.
    // The rest are keyed as name/language.
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 3)
            words.insert(fields[0] + QLatin1Char('/') + fields[1], fields[2]);
    }
    const QString studio = row.studio == ZunoLanguage::en ? QStringLiteral("en") : QStringLiteral("tr");
    const auto expect = [&](const QString &name, const Said &said) {
        SCOPED_TRACE(said.name);
        const QString key = name + QLatin1Char('/') + studio;
        ASSERT_TRUE(words.contains(key)) << output.toStdString();
        EXPECT_EQ(words.value(key), QString::fromUtf8(row.studio == ZunoLanguage::en ? said.en : said.tr));
    };
    for (const Said &said : kSaid)
        expect(QString::fromUtf8(said.name), said);
    // A missing line gives -1, which matches no row, so known stays false and the failure message
    // prints the child's output.
    const int refusedErrno
        = words.value(QStringLiteral("refused errno/") + studio, QStringLiteral("-1")).toInt();
    bool known = false;
    for (const Said &said : kRefusedWrite) {
        if (errnoNamed(QString::fromUtf8(said.name)) == refusedErrno) {
            expect(QStringLiteral("refused"), said);
            known = true;
        }
    }
    EXPECT_TRUE(known) << "the write was refused with errno " << refusedErrno << "\n" << output.toStdString();
}

// Eight rows: each studio language against each of the four variables, set to the other language.
// The row name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Rows, ZunoSystemErrorWordsEnvironment,
    testing::Values(Row { "EnglishStudioLANGUAGE", ZunoLanguage::en, "LANGUAGE", "tr" },
        Row { "EnglishStudioLC_ALL", ZunoLanguage::en, "LC_ALL", "tr_TR.UTF-8" },
        Row { "EnglishStudioLC_MESSAGES", ZunoLanguage::en, "LC_MESSAGES", "tr_TR.UTF-8" },
        Row { "EnglishStudioLANG", ZunoLanguage::en, "LANG", "tr_TR.UTF-8" },
        Row { "TurkishStudioLANGUAGE", ZunoLanguage::tr, "LANGUAGE", "en" },
        Row { "TurkishStudioLC_ALL", ZunoLanguage::tr, "LC_ALL", "en_US.UTF-8" },
        Row { "TurkishStudioLC_MESSAGES", ZunoLanguage::tr, "LC_MESSAGES", "en_US.UTF-8" },
        Row { "TurkishStudioLANG", ZunoLanguage::tr, "LANG", "en_US.UTF-8" }),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// Every errno the system has is said in both languages: the English as the C library says it in the
// plain "C" locale (the one locale in which it ignores LANGUAGE), the Turkish its own words.
TEST(ZunoSystemErrorWords, EveryErrnoHasItsWordsInBothLanguages)
{
    // A separate C locale object, so strerror_l gives the C library's own English words whatever
    // the environment says.
    const locale_t plain = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(plain, locale_t(0));
    QStringList sameInBoth;
    // Checks errnos 1 to 133. Each must match the C library's English and have nonempty Turkish
    // words that differ from it.
    for (int error = 1; error <= 133; ++error) {
        const QString english = ZunoSystemErrorWords::english(error);
        const QString turkish = ZunoSystemErrorWords::turkish(error);
        EXPECT_EQ(english, QString::fromUtf8(::strerror_l(error, plain))) << error;
        EXPECT_FALSE(turkish.isEmpty()) << error;
        if (english == turkish)
            sameInBoth << QString::number(error);
    }
    EXPECT_EQ(sameInBoth, QStringList());
    // An errno outside the table gets a numbered unknown-error text in each language.
    EXPECT_EQ(ZunoSystemErrorWords::english(4242), QStringLiteral("Unknown error 4242"));
    EXPECT_EQ(ZunoSystemErrorWords::turkish(4242), QStringLiteral("Bilinmeyen hata 4242"));
    ::freelocale(plain);
}
