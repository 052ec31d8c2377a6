#include "ZunoCreditsError.h"
#include "ZunoDecodingError.h"
#include "ZunoJsonRefusalCases.h"
#include "ZunoMessageCapture.h"
#include "ZunoSignedInGatewayTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Reply = ZunoFakeHttpServer::Reply;

namespace {

// Every account answer is capped at 1 MiB; its count of values follows that cap.
constexpr qsizetype kAccountCap = 1024 * 1024;

// One gateway call whose 2xx answer is read as JSON, and an answer it would take.
struct Call {
    const char *name;
    QByteArray method;
    QByteArray path;
    std::string answer;
    std::function<void(const ZunoCreditsAccountManager &)> run;
};

const std::vector<Call> &calls()
{
    static const std::vector<Call> calls {
        { "device code", "POST", "/v1/device/code",
            R"({"device_code":"d","user_code":"U","verification_uri":"http://127.0.0.1/device","verification_uri_complete":"http://127.0.0.1/device?code=U","expires_in":600,"interval":5})",
            [](const ZunoCreditsAccountManager &manager) {
                manager.startDeviceSignIn(QStringLiteral("ZunoCam"));
            } },
        { "device poll", "POST", "/v1/device/token", R"({"access_token":"gateway-token-1"})",
            [](const ZunoCreditsAccountManager &manager) { manager.pollDeviceSignIn(QStringLiteral("d")); } },
        { "connect code", "POST", "/v1/connect/token", R"({"access_token":"gateway-token-1"})",
            [](const ZunoCreditsAccountManager &manager) {
                manager.redeemConnectCode(QStringLiteral("c"), QStringLiteral("v"));
            } },
        { "profile", "GET", "/v1/me", R"({"email":"user@example.com"})",
            [](const ZunoCreditsAccountManager &manager) { manager.fetchProfile(); } },
        { "AI providers", "GET", "/v1/ai/models", R"({"providers":[]})",
            [](const ZunoCreditsAccountManager &manager) { manager.fetchAvailableAIProviders(); } },
    };
    return calls;
}

using ZunoCreditsRefusedRepliesTest = ZunoSignedInGatewayTest;

} // namespace

// Each call's answer, spoiled each way the reader refuses, fails in the reader's words at the call's own
// cap, in English and in Turkish; none passes for a server error with the body's text or for the
// generic "not in the correct format".
TEST_F(ZunoCreditsRefusedRepliesTest, EveryCallTellsTheReadersWords)
{
    for (const Call &call : calls()) {
        for (const ZunoJsonRefusalCase &cause : zunoJsonRefusalCases()) {
            SCOPED_TRACE(std::string(call.name) + ", " + cause.name);
            gateway.script(call.method, call.path,
                { Reply::text(200, QByteArray::fromStdString(cause.spoil(call.answer, kAccountCap))) });
            std::optional<ZunoDecodingError> refused;
            try {
                call.run(manager);
            } catch (const ZunoDecodingError &error) {
                refused = error;
            } catch (const std::exception &error) {
                ADD_FAILURE() << "another failure: " << error.what();
            }
            EXPECT_TRUE(refused);
            if (!refused)
                continue;
            const QString words = QString::fromStdString(cause.words(kAccountCap));
            EXPECT_EQ(QString::fromUtf8(refused->what()), QStringLiteral("the JSON ") + words);
            EXPECT_EQ(refused->errorDescription(ZunoLanguage::en),
                QStringLiteral("The data couldn't be read: the JSON ") + words + u'.');
            EXPECT_TRUE(refused->errorDescription(ZunoLanguage::tr)
                            .startsWith(QStringLiteral("Veriler okunamadı: JSON ")))
                << refused->errorDescription(ZunoLanguage::tr).toStdString();
        }
    }
}

// The Turkish words name the same bound.
TEST_F(ZunoCreditsRefusedRepliesTest, TheWordsInTurkish)
{
    const struct {
        const char *cause;
        QString turkish;
    } rows[] = {
        { "too deep", QStringLiteral("Veriler okunamadı: JSON 128 düzeyden derin iç içe geçiyor.") },
        { "text after it", QStringLiteral("Veriler okunamadı: JSON tek ve düzgün biçimli bir değer değil.") },
        { "too many values", QStringLiteral("Veriler okunamadı: JSON 131072 değerden fazlasını tutuyor.") },
        { "too large", QStringLiteral("Veriler okunamadı: JSON 1048576 bayttan büyük.") },
    };
    for (const auto &row : rows) {
        const ZunoJsonRefusalCase *cause = zunoJsonRefusalCase(row.cause);
        ASSERT_NE(cause, nullptr) << row.cause;
        gateway.script("GET", "/v1/me",
            { Reply::text(200, QByteArray::fromStdString(cause->spoil(R"({"email":"e"})", kAccountCap))) });
        try {
            manager.fetchProfile();
            ADD_FAILURE() << row.cause << " was read";
        } catch (const ZunoDecodingError &error) {
            EXPECT_EQ(error.errorDescription(ZunoLanguage::tr), row.turkish) << row.cause;
        }
    }
}

// A saved budget whose answer is refused is still saved (no status, no error), and the reader's words
// reach the log; a failed status keeps the body's own text, as the account sheet shows it.
TEST_F(ZunoCreditsRefusedRepliesTest, ABudgetAnswerRefusedIsToldInTheLogAndAFailureKeepsItsText)
{
    const ZunoJsonRefusalCase &deep = zunoJsonRefusalCases().front();
    ASSERT_EQ(std::string(deep.name), "too deep");
    const QByteArray spoiled = QByteArray::fromStdString(deep.spoil(R"({"app":"ZunoCam"})", kAccountCap));
    gateway.script("PUT", "/v1/app-budgets", { Reply::text(200, spoiled) });
    {
        ZunoMessageCapture capture;
        EXPECT_EQ(manager.saveAppBudget(QStringLiteral("ZunoCam"), 1, 1, std::nullopt), std::nullopt);
        EXPECT_TRUE(capture.messages(QtWarningMsg)
                        .filter(QStringLiteral("the JSON nests deeper than 128 levels"))
                        .size()
            == 1)
            << capture.messages(QtWarningMsg).join(u'\n').toStdString();
    }

    gateway.script("POST", "/v1/device/token", { Reply::text(400, R"({"error":"nope"} and more)") });
    try {
        manager.pollDeviceSignIn(QStringLiteral("d"));
        ADD_FAILURE() << "the poll did not fail";
    } catch (const ZunoCreditsError &error) {
        EXPECT_EQ(error, ZunoCreditsError::serverError(400, QStringLiteral(R"({"error":"nope"} and more)")));
    }
}
