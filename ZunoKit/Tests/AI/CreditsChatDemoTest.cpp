/*
 * Runs the built CreditsChatDemo program as a child process against a ZunoFakeGateway and checks
 * what it prints, its exit status and what it leaves on disk. DemoRun starts the program with a
 * given temporary folder and language, gathers stdout and stderr as they come, and kills the
 * program if a test ends before it. Each test scripts the gateway's replies for one route, then
 * looks for one "error: " line on both streams. The failures covered are a device code answer the
 * JSON reader refuses, a token inside a refusal, which must never show, and a refused providers
 * list after signing in. The last test checks that the temporary account folder is removed on
 * SIGTERM and at a normal end.
 */
#include "ZunoFakeGateway.h"
#include "ZunoJsonRefusalCases.h"
#include "ZunoSourcePaths.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoWaitUntil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using Reply = ZunoFakeHttpServer::Reply;

namespace {

// Passed as the limit to each refusal case's spoil. It equals 1048576, the size the "too large"
// refusal names.
constexpr qsizetype kAccountCap = 1024 * 1024;

// CreditsChatDemo with `arguments`, its temporary folders in `temporary`, in `language` ("en", "tr").
class DemoRun {
public:
    DemoRun(const QStringList &arguments, const QString &temporary,
        const QString &language = QStringLiteral("en"))
    {
        // TMPDIR points the demo's temporary folders into `temporary`, which the SIGTERM test
        // checks with startsWith. LANGUAGE and LC_ALL choose the language of its words: "tr" gets
        // tr_TR.UTF-8, and anything else gets C.UTF-8.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        environment.insert(QStringLiteral("LANGUAGE"), language);
        environment.insert(
            QStringLiteral("LC_ALL"), language == QLatin1String("tr") ? "tr_TR.UTF-8" : "C.UTF-8");
        // Keeps a QUARNWELL_ACCOUNT_DIR in the test's own environment from reaching the demo.
        environment.remove(QStringLiteral("QUARNWELL_ACCOUNT_DIR"));
        m_process.setProcessEnvironment(environment);
        m_process.start(zunoBuiltProgram(QStringLiteral("CreditsChatDemo")), arguments);
    }
    ~DemoRun()
    {
        // A demo still running when its row ends is killed and waited on for up to 5 s, so it
        // doesn't outlive the row.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }
    // Everything printed so far, read while waiting.
    QString out()
    {
        // readAllStandardOutput drains what Qt has buffered, so each call appends to m_out and
        // returns everything printed so far.
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_out;
    }
    QString err()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    ::testing::AssertionResult finishes()
    {
        // Reads both streams at each poll and succeeds once the process has ended, failing after
        // 60 s.
        return waitUntil(
            [&] {
                out();
                err();
                return m_process.state() == QProcess::NotRunning;
            },
            60s, "CreditsChatDemo to end");
    }

private:
    QProcess m_process;
    QString m_out;
    QString m_err;
};

} // namespace

// A device code answer the reader refuses is told in its words, in the user's language, both where a
// script reads the demo's lines and on stderr.
TEST(CreditsChatDemo, ARefusedReplyIsToldOnStdoutAndStderr)
{
    const struct {
        const char *cause;
        const char *language;
        QString words;
    } rows[] = {
        { "text after it", "en",
            QStringLiteral("The data couldn't be read: the JSON is not one well-formed JSON value.") },
        { "too deep", "en",
            QStringLiteral("The data couldn't be read: the JSON nests deeper than 128 levels.") },
        { "too many values", "en",
            QStringLiteral("The data couldn't be read: the JSON holds more than 131072 values.") },
        { "too deep", "tr", QStringLiteral("Veriler okunamadı: JSON 128 düzeyden derin iç içe geçiyor.") },
        { "too many values", "tr",
            QStringLiteral("Veriler okunamadı: JSON 131072 değerden fazlasını tutuyor.") },
    };
    // A well-formed device code answer. Each row's cause spoils it into one the reader refuses.
    const std::string answer
        = R"({"device_code":"d","user_code":"U","verification_uri":"http://127.0.0.1/d","verification_uri_complete":"http://127.0.0.1/d","expires_in":600,"interval":5})";
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.cause) + " in " + row.language);
        const ZunoJsonRefusalCase *cause = zunoJsonRefusalCase(row.cause);
        ASSERT_NE(cause, nullptr);
        ZunoTestHome home;
        ZunoFakeGateway gateway;
        gateway.script("POST", "/v1/device/code",
            { Reply::text(200, QByteArray::fromStdString(cause->spoil(answer, kAccountCap))) });
        QTemporaryDir temporary;
        DemoRun demo({ QStringLiteral("--gateway"), gateway.baseURL(), QStringLiteral("--route"),
                         QStringLiteral("device") },
            temporary.path(), QString::fromLatin1(row.language));
        // The output is printed on failure, so a demo that hangs shows how far it got.
        ASSERT_TRUE(demo.finishes()) << demo.out().toStdString();
        EXPECT_EQ(demo.process().exitCode(), 1);
        // The same whole line, newline included, must appear on stdout and on stderr.
        const QString line = QStringLiteral("error: ") + row.words + u'\n';
        EXPECT_TRUE(demo.out().contains(line)) << demo.out().toStdString();
        EXPECT_TRUE(demo.err().contains(line)) << demo.err().toStdString();
    }
}

// A device sign-in refused with a token in the answer, or granted a token that is no string: the demo
// fails with the server's words or the answer redacted, never with the token, on stdout or stderr.
TEST(CreditsChatDemo, ATokenInARefusalNeverShows)
{
    const struct {
        const char *name;
        int status;
        QByteArray body;
        QString line;
    } rows[] = {
        { "400 beside the error", 400,
            R"({"error": "invalid_request", "access_token": "SECRET-gateway-token-2"})",
            QStringLiteral("error: HTTP 400: invalid_request\n") },
        { "200 with an object", 200, R"({"access_token": {"value": "SECRET-gateway-token-3"}})",
            QStringLiteral(R"(error: HTTP 200: {"access_token":"[REDACTED]"})") + u'\n' },
        { "400 under an escaped name before trailing text", 400,
            R"({"error":"invalid_request","access\u005ftoken":"SECRET-gateway-token-4"} trailing text)",
            QStringLiteral(
                R"(error: HTTP 400: {"error":"invalid_request","access\u005ftoken":"[REDACTED]"} trailing text)")
                + u'\n' },
        { "400 with a message repeating the token", 400,
            R"({"error":"the token SECRET-gateway-token-5 was refused","refresh_token":"SECRET-gateway-token-5"} x)",
            QStringLiteral(
                R"(error: HTTP 400: {"error":"the token [REDACTED] was refused","refresh_token":"[REDACTED]"} x)")
                + u'\n' },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ZunoTestHome home;
        ZunoFakeGateway gateway;
        // The shortest poll interval the store takes (3 s), so the one poll comes soon.
        gateway.script("POST", "/v1/device/code",
            { Reply::text(200,
                R"({"device_code":"d","user_code":"U","verification_uri":"http://127.0.0.1:1/d","verification_uri_complete":"http://127.0.0.1:1/d","expires_in":600,"interval":1})") });
        // The single poll of the token endpoint gets the row's reply.
        gateway.script("POST", "/v1/device/token", { Reply::text(row.status, row.body) });
        QTemporaryDir temporary;
        DemoRun demo({ QStringLiteral("--gateway"), gateway.baseURL(), QStringLiteral("--route"),
                         QStringLiteral("device") },
            temporary.path());
        ASSERT_TRUE(demo.finishes()) << demo.out().toStdString();
        EXPECT_EQ(demo.process().exitCode(), 1);
        EXPECT_TRUE(demo.out().contains(row.line)) << demo.out().toStdString();
        EXPECT_TRUE(demo.err().contains(row.line)) << demo.err().toStdString();
        // Every token in the rows holds "SECRET", so its absence on both streams means no part of
        // any token leaked.
        EXPECT_FALSE(demo.out().contains(QStringLiteral("SECRET"))) << demo.out().toStdString();
        EXPECT_FALSE(demo.err().contains(QStringLiteral("SECRET"))) << demo.err().toStdString();
    }
}

// A providers list the reader refuses is a failed walk: the demo signs in, then ends with exit status 1
// and the refusal in the reader's words, in the user's language, on stdout and stderr.
TEST(CreditsChatDemo, ARefusedProvidersListIsTold)
{
    // The reader's refusal follows these words in each row's expected line.
    const QString english = QStringLiteral(
        "The list of AI providers was not updated; the previous one stays. The data couldn't be read: ");
    const QString turkish
        = QStringLiteral("AI sağlayıcıları listesi güncellenmedi; önceki liste kullanılmaya "
                         "devam ediyor. Veriler okunamadı: ");
    const struct {
        const char *cause;
        const char *language;
        QString words;
    } rows[] = {
        { "too deep", "en", english + QStringLiteral("the JSON nests deeper than 128 levels.") },
        { "text after it", "en", english + QStringLiteral("the JSON is not one well-formed JSON value.") },
        { "too many values", "en", english + QStringLiteral("the JSON holds more than 131072 values.") },
        { "too large", "en", english + QStringLiteral("the JSON is larger than 1048576 bytes.") },
        { "text after it", "tr", turkish + QStringLiteral("JSON tek ve düzgün biçimli bir değer değil.") },
        { "too large", "tr", turkish + QStringLiteral("JSON 1048576 bayttan büyük.") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.cause) + " in " + row.language);
        const ZunoJsonRefusalCase *cause = zunoJsonRefusalCase(row.cause);
        ASSERT_NE(cause, nullptr);
        ZunoTestHome home;
        ZunoFakeGateway gateway;
        gateway.script("GET", "/v1/ai/models",
            { Reply::text(200,
                QByteArray::fromStdString(cause->spoil(R"({"aliases":[],"providers":[]})", kAccountCap))) });
        QTemporaryDir temporary;
        // The paste route with the fake gateway's own token signs in, so the failure comes only
        // from the spoiled models list.
        DemoRun demo({ QStringLiteral("--gateway"), gateway.baseURL(), QStringLiteral("--route"),
                         QStringLiteral("paste"), QStringLiteral("--token"),
                         QString::fromLatin1(ZunoFakeGateway::kToken) },
            temporary.path(), QString::fromLatin1(row.language));
        ASSERT_TRUE(demo.finishes()) << demo.out().toStdString();
        EXPECT_EQ(demo.process().exitCode(), 1);
        // Signing in must succeed before the refused list ends the run.
        EXPECT_TRUE(demo.out().contains(QStringLiteral("signed in: yes\n"))) << demo.out().toStdString();
        const QString line = QStringLiteral("error: ") + row.words + u'\n';
        EXPECT_TRUE(demo.out().contains(line)) << demo.out().toStdString();
        EXPECT_TRUE(demo.err().contains(line)) << demo.err().toStdString();
    }
}

// SIGTERM while the demo waits (for the device code, for a browser) ends it, and its temporary account
// folder goes with it; so it does at a normal end.
TEST(CreditsChatDemo, ItsTemporaryAccountFolderGoesOnSigterm)
{
    // The same browser route with a manual callback, terminated at two points: once it asks for a
    // browser, and as soon as it prints its account folder.
    const struct {
        const char *name;
        QStringList arguments;
        QString waitFor; // the line after which SIGTERM comes
    } rows[] = {
        { "waiting for a browser",
            { QStringLiteral("--route"), QStringLiteral("browser"), QStringLiteral("--manual-callback") },
            QStringLiteral("open in browser: ") },
        { "right after the folder is made",
            { QStringLiteral("--route"), QStringLiteral("browser"), QStringLiteral("--manual-callback") },
            QStringLiteral("account folder: ") },
    };
    // One home serves every row and the final run.
    ZunoTestHome home;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temporary;
        DemoRun demo(row.arguments, temporary.path());
        ASSERT_TRUE(waitUntil([&] { return demo.out().contains(row.waitFor); }, 60s, "the demo to get there"))
            << demo.out().toStdString() << demo.err().toStdString();
        // The folder's path is taken from the demo's own line.
        const QRegularExpressionMatch folder
            = QRegularExpression(QStringLiteral("account folder: (.*)\n")).match(demo.out());
        ASSERT_TRUE(folder.hasMatch()) << demo.out().toStdString();
        // Under `temporary` because of the TMPDIR DemoRun sets.
        EXPECT_TRUE(folder.captured(1).startsWith(temporary.path())) << folder.captured(1).toStdString();
        EXPECT_TRUE(QFileInfo(folder.captured(1)).isDir());

        // On Unix, QProcess::terminate sends SIGTERM.
        demo.process().terminate();
        ASSERT_TRUE(demo.finishes());
        // A process ended by a signal counts as a crash exit in QProcess, even when it cleans up
        // first.
        EXPECT_EQ(demo.process().exitStatus(), QProcess::CrashExit) << "ended by SIGTERM, as asked";
        EXPECT_FALSE(QFileInfo::exists(folder.captured(1))) << folder.captured(1).toStdString();
        // Hidden entries are listed too, so nothing at all may remain in the temporary folder.
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        EXPECT_FALSE(demo.err().contains(QStringLiteral("could not be removed"))) << demo.err().toStdString();
    }

    // The whole road to its end leaves nothing behind either.
    QTemporaryDir temporary;
    // With no arguments the demo runs its whole default route, ending with the balance after a
    // chat.
    DemoRun demo({}, temporary.path());
    ASSERT_TRUE(demo.finishes());
    EXPECT_EQ(demo.process().exitCode(), 0) << demo.out().toStdString() << demo.err().toStdString();
    EXPECT_TRUE(demo.out().contains(QStringLiteral("balance after chat: ")));
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}
