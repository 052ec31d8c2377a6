// The words of failures made far below any view (a file write, a lock, the network), said whole in the
// language asked for: no English clause is left in the Turkish, the system's own words included.
#include "ZunoAccountTokenFile.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsError.h"
#include "ZunoFileGate.h"
#include "ZunoHttpErrorText.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoText.h"
#include "ZunoWords.h"
#include "ZunoWordsIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Words of the English texts of these failures that no Turkish one has.
const QStringList kEnglishWords { "could", "not", "failed", "written", "creating", "temporary", "file",
    "lock", "held", "another", "program", "cannot", "taken", "folder", "regular", "network", "error",
    "occurred", "reset", "connection", "operation", "permitted", "permission", "denied", "the", "was" };

// The English words in `text`, once the paths (the same in every language) are taken out.
QStringList englishIn(const QString &text, const QStringList &paths)
{
    return zunoWordsIn(text, kEnglishWords, paths);
}

// The error a call throws, described in `language`.
QString described(const std::function<void()> &call, ZunoLanguage language)
{
    try {
        call();
    } catch (const ZunoCreditsError &error) {
        return error.description(language);
    } catch (const ZunoHttpError &error) {
        return ZunoHttpErrorText::description(error, language);
    }
    return {};
}

} // namespace

TEST(ZunoFailureWords, EveryClauseOfAFailureIsInTheChosenLanguage)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("account"));
    const QString file = QDir(folder).filePath(QStringLiteral("account.json"));
    const QString lockFile = QDir(folder).filePath(QStringLiteral(".account.lock"));
    ZunoAccountTokenFile::setLockPatienceForTesting(300ms);

    struct Case {
        const char *name;
        std::function<void()> arrange; // the failure's conditions, over the earlier row's
        std::function<void()> call; // throws the failure
        QString turkishHead; // how the Turkish starts
    };
    const ZunoCreditsAccountManager manager(folder);
    // A value written to the account file, its failure thrown as the account does.
    const auto setValue = [&] {
        if (const auto saved = ZunoAccountTokenFile::setValue(file, QStringLiteral("k"), QStringLiteral("v"));
            !saved)
            throw ZunoCreditsError::tokenNotSaved(file, saved.failure);
    };
    std::unique_ptr<ZunoReadOnlyFolder> frozen;
    ZunoFileGate::Lock held;
    const Case cases[] {
        { "a write the folder refuses",
            [&] {
                ASSERT_TRUE(manager.saveToken(QStringLiteral("tok")));
                frozen = std::make_unique<ZunoReadOnlyFolder>(folder);
                ASSERT_TRUE(frozen->holds()) << frozen->failure().toStdString();
            },
            [&] { manager.clearLocalToken(); }, QStringLiteral("Oturumunuz hâlâ açık") },
        { "a lock another program holds past the patience",
            [&] {
                frozen.reset();
                held = ZunoFileGate::lock(lockFile, 0ms);
                ASSERT_TRUE(held) << held.reason().toStdString();
            },
            setValue, QStringLiteral("Oturum açma bilgisi") },
        { "a lock file that is a folder",
            [&] {
                held = {};
                ASSERT_TRUE(QFile::remove(lockFile));
                ASSERT_TRUE(QDir().mkpath(lockFile));
            },
            setValue, QStringLiteral("Oturum açma bilgisi") },
        { "a connection the transport lost", [] {},
            [] {
                throw ZunoHttpError(
                    ZunoHttpError::Kind::other, QStringLiteral("Connection reset by peer"), 56);
            },
            QStringLiteral("Bir ağ hatası oluştu") },
        { "a host that refused the connection", [] {},
            [] {
                throw ZunoHttpError(
                    ZunoHttpError::Kind::cannotConnect, QStringLiteral("Connection refused"), 7);
            },
            QStringLiteral("Sunucuya bağlanılamadı") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        if (testing::Test::HasFatalFailure())
            break;
        const QString english = described(c.call, ZunoLanguage::en);
        const QString turkish = described(c.call, ZunoLanguage::tr);
        ASSERT_FALSE(english.isEmpty()) << "no failure";
        EXPECT_TRUE(turkish.startsWith(c.turkishHead)) << turkish.toStdString();
        EXPECT_EQ(englishIn(turkish, { file, lockFile, folder }), QStringList())
            << "Turkish: " << turkish.toStdString() << "\nEnglish: " << english.toStdString();
        // The English keeps its own words: the Turkish is not the English with a Turkish head.
        EXPECT_FALSE(englishIn(english, { file, lockFile, folder }).isEmpty()) << english.toStdString();
    }
    frozen.reset();
    ZunoAccountTokenFile::setLockPatienceForTesting(15s);
}

// The system's words of a file refusal follow the language asked for, not the process's locale, and
// need no locale installed: nothing here may be skipped, the Turkish is asked for word by word.
TEST(ZunoFailureWords, TheSystemsWordsFollowTheLanguageAskedFor)
{
    const ZunoWords refused = ZunoWords(QStringLiteral("creating a temporary file failed: %1"),
        QStringLiteral("geçici dosya oluşturulamadı: %1"))
                                  .arg(ZunoWords::systemError(EACCES));
    EXPECT_EQ(zunoText(refused, ZunoLanguage::tr),
        QStringLiteral("geçici dosya oluşturulamadı: Erişim reddedildi"));
    EXPECT_EQ(zunoText(refused, ZunoLanguage::en),
        QStringLiteral("creating a temporary file failed: Permission denied"));
    EXPECT_EQ(refused.english(), QStringLiteral("creating a temporary file failed: Permission denied"));
}

// Clauses nest, each said in the language, and an argument is put in as it is, whatever it holds.
TEST(ZunoFailureWords, ClausesNestAndArgumentsStayAsTheyAre)
{
    struct Case {
        const char *name;
        ZunoWords words;
        const char *en;
        const char *tr;
    };
    const ZunoWords inner(QStringLiteral("held for %1 ms"), QStringLiteral("%1 ms tutuldu"));
    const Case cases[] {
        { "nested",
            ZunoWords(QStringLiteral("lock %1 %2"), QStringLiteral("kilit %1 %2"))
                .arg(QStringLiteral("/l"))
                .arg(inner.arg(15)),
            "lock /l held for 15 ms", "kilit /l 15 ms tutuldu" },
        { "an argument with a placeholder of its own",
            ZunoWords(QStringLiteral("%1: %2"), QStringLiteral("%1: %2"))
                .arg(QStringLiteral("/a%2b"))
                .arg(QStringLiteral("x")),
            "/a%2b: x", "/a%2b: x" },
        { "a placeholder without its argument",
            ZunoWords(QStringLiteral("at %1"), QStringLiteral("%1 konumunda")), "at %1", "%1 konumunda" },
        { "verbatim", ZunoWords::verbatim(QStringLiteral("100%1")), "100%1", "100%1" },
        { "none", ZunoWords(), "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zunoText(c.words, ZunoLanguage::en), QString::fromUtf8(c.en));
        EXPECT_EQ(zunoText(c.words, ZunoLanguage::tr), QString::fromUtf8(c.tr));
        EXPECT_EQ(c.words.english(), QString::fromUtf8(c.en));
    }
}
