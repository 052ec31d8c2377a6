#include "ZunoSecretRedactor.h"
#include "ZunoAppLogger.h"
#include "ZunoHttpErrorBody.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The planted secret: a row writes "SECRET" where it stands.
const QString kSecret = QStringLiteral("Zq7tok3nV4lue9");

struct Row {
    QString name;
    QString text;
    // Words around the secret that must stay as they are.
    QStringList kept;
    // Whether the caller holds the secret (the token it sent).
    bool held = false;
};

QString planted(QString text)
{
    return text.replace(QStringLiteral("SECRET"), kSecret);
}

// `text` read with one more level of JSON escapes and percent-encoding taken away (the test's own reading,
// not the redactor's).
QString unescapedOnce(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar e = text[i + 1];
            bool ok = false;
            if (e == u'u' && i + 5 < text.size()) {
                const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(char16_t(code));
                    i += 5;
                    continue;
                }
            }
            if (e == u'"' || e == u'\\' || e == u'/') {
                out += e;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return QUrl::fromPercentEncoding(out.toUtf8());
}

// Whether `text`, read at any depth of its escaping, still holds the planted secret.
bool holdsSecret(QString text)
{
    for (int depth = 0; depth < 8; ++depth) {
        if (text.contains(kSecret))
            return true;
        const QString next = unescapedOnce(text);
        if (next == text)
            return false;
        text = next;
    }
    return false;
}

std::vector<Row> rows()
{
    std::vector<Row> rows = {
        { "an escaped name before trailing text",
            R"({"error":"invalid_request","access\u005ftoken":"SECRET"} trailing text)",
            { "invalid_request", "trailing text" } },
        { "a message repeating an access token",
            R"({"error":"the token SECRET was refused","access_token":"SECRET"})",
            { "the token ", " was refused" } },
        { "a message repeating a refresh token",
            R"({"message":"refresh SECRET is revoked","refresh_token":"SECRET"} and more)",
            { "refresh ", " is revoked", "and more" } },
        { "a query nested in a query, percent-encoded",
            "redirect_uri=https%3A%2F%2Fx%2Fcb%3Faccess_token%3DSECRET&state=abc",
            { "redirect_uri=", "state=abc" } },
        { "a query nested twice", "next=%2Fcb%253Faccess_token%253DSECRET%2526x%253D1 done",
            { "next=", " done" } },
        { "a cut JSON body", R"({"error":"x","refresh_token":"SECRET)", { R"({"error":"x")" } },
        { "a cut JSON body inside an object", R"({"error":"x","access_token":{"v":"SECRET", "n": [1)",
            { R"({"error":"x")" } },
        { "a doubly escaped JSON body", R"({"detail":"{\\\"access_token\\\": \\\"SECRET\\\"}"} end)",
            { "detail", "end" } },
        { "JSON escaped in a string of a cut body", R"({"detail":"{\"password\": \"SECRET\", \"n\": 1}", )",
            { "detail" } },
        { "after a stray earlier quote", R"(bad "input {"access_token": "SECRET"} end)",
            { "bad \"input", "end" } },
        { "after a stray apostrophe", R"(can't {'token': 'SECRET'} won't)", { "can't", "won't" } },
        { "a bearer type before the name", "token_type=bearer access_token=SECRET",
            { "token_type=bearer access_token=" } },
        { "a name in capitals and dashes", "ACCESS-TOKEN: SECRET; next", { "ACCESS-TOKEN: ", "; next" } },
        { "a name with a dot", "Api.Key=SECRET&page=2", { "Api.Key=", "&page=2" } },
        { "a header of a key", "X-API-KEY: SECRET\r\nAccept: */*", { "X-API-KEY: ", "Accept: */*" } },
        { "a cookie header", "Set-Cookie: session=SECRET; Path=/", { "Set-Cookie: ", "; Path=/" } },
        { "an arrow separator", R"("password" => "SECRET", "user" => "bob")", { R"("user" => "bob")" } },
        { "a bearer credential with padding", "Authorization: Bearer SECRET== ok",
            { "Authorization: ", " ok" } },
        { "a bearer credential in prose", "upstream sent bearer SECRET and failed",
            { "upstream sent bearer ", " and failed" } },
        { "an escaped value said again", R"({"token":"\u005aq7tok3nV4lue9"} then SECRET again)",
            { "then ", " again" } },
        { "a value said again percent-encoded", "access_token=SECRET; echo %5Aq7tok3nV4lue9 end",
            { "access_token=", "; echo ", " end" } },
        { "a value in an array said again", R"(oops "secret": ["SECRET", 1] and SECRET end)",
            { "oops", " and ", " end" } },
        { "a held token said by the server", "the token SECRET was refused", { "the token ", " was refused" },
            true },
        { "a held token said percent-encoded", "refused: %5A%71%37tok3nV4lue9 end", { "refused: ", " end" },
            true },
        { "a device code", R"({"error":"expired","device_code":"SECRET"})", { "expired" } },
        // Found by the fuzzer: a string cut short that a stray quote closes far on.
        { "a cut string said again", R"({"id_token":"SECRET '_+='"&,a+ the token SECRET was refused)",
            { "the token ", " was refused" } },
        { "a cut string in an array said again",
            R"({"token": ["SECRET "aZ- ]b= the token SECRET was refused)", { "the token ", " was refused" } },
        { "a cut string closed before a colon",
            R"({"\u0070\u0077D": ["SECRET  ] " :]]]]]\ the token SECRET was refused)",
            { "the token ", " was refused" } },
    };
    // Names the logger's rules and the error bodies' list did not share, each where a JSON string holds it.
    for (const char *name :
        { "passwd", "pwd", "cookie", "set-cookie", "authorization", "private_key", "api.key" }) {
        const QString n = QString::fromLatin1(name);
        rows.push_back({ n + QStringLiteral(" as a key"), QStringLiteral(R"({"%1":"SECRET","n":1})").arg(n),
            { QStringLiteral(R"("n":1)") } });
        rows.push_back({ n + QStringLiteral(" in a message"),
            QStringLiteral(R"({"detail":"%1=SECRET rejected"})").arg(n),
            { QStringLiteral("detail"), QStringLiteral(" rejected") } });
        rows.push_back({ n + QStringLiteral(" escaped into a string"),
            QStringLiteral(R"({"upstream":"{\"%1\": \"SECRET\"}"} end)").arg(n),
            { QStringLiteral("upstream"), QStringLiteral(" end") } });
    }
    return rows;
}

} // namespace

// Wherever a secret stands and however it is written, the one redactor hides it, at every depth of the
// text's escaping, and keeps the words around it; the logger and the gate of error texts hide it alike.
TEST(ZunoSecretRedactor, HidesAPlantedSecretWhereverItStands)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name.toStdString());
        const QString text = planted(row.text);
        const QStringList held = row.held ? QStringList { kSecret } : QStringList();
        const QString shown = ZunoSecretRedactor::redacted(text, held);
        EXPECT_FALSE(holdsSecret(shown)) << shown.toStdString();
        // Words that already passed the gate pass it again unchanged (an error made of them redacts
        // them once more).
        EXPECT_EQ(ZunoSecretRedactor::redacted(shown, held), shown);
        for (const QString &word : row.kept)
            EXPECT_TRUE(shown.contains(word)) << word.toStdString() << " in " << shown.toStdString();
        if (!row.held) {
            const QString logged = ZunoAppLogger::redactSecrets(text);
            EXPECT_FALSE(holdsSecret(logged)) << logged.toStdString();
            EXPECT_EQ(logged, shown);
        }
        const QString message = ZunoHttpErrorBody::readableMessage(text, held);
        EXPECT_FALSE(holdsSecret(message)) << message.toStdString();
        const QString body = ZunoHttpErrorBody::readableText(text.toUtf8(), held);
        EXPECT_FALSE(holdsSecret(body)) << body.toStdString();
    }
}

namespace {

struct ExactRow {
    const char *name;
    QString text;
    // The text as shown: each secret replaced by the mark, nothing else changed.
    QString shown;
};

// `count` secrets under their names ("k0_token=Zq…0; "), and the same redacted.
std::pair<QString, QString> manySecrets(int count)
{
    QString text;
    QString shown;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("k%1_token=Zq%1secretValue; ").arg(i);
        shown += QStringLiteral("k%1_token=[REDACTED]; ").arg(i);
    }
    return { text, shown };
}

std::vector<ExactRow> exactRows()
{
    // A signed token longer than a kilobyte.
    const QString jwt = QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + QStringLiteral("Zq9xY").repeated(230)
        + QStringLiteral(".c2lnbmF0dXJl");
    const auto [many, manyShown] = manySecrets(40);
    std::vector<ExactRow> rows = {
        // Partly hidden before.
        { "a form's percent-encoded value said again decoded",
            "password=correct%20horse%20battery&next=1 then correct horse battery again",
            "password=[REDACTED]&next=1 then [REDACTED] again" },
        { "a name readable only decoded before a value with an escaped quote",
            R"({"api\u005fkey":"Zq9ab\"cdEFGH12","n":1})", R"({"api\u005fkey":"[REDACTED]","n":1})" },
        { "a token longer than a kilobyte said again", "id_token=" + jwt + " echoed " + jwt + " end",
            "id_token=[REDACTED] echoed [REDACTED] end" },
        { "a secret after forty others said again", many + "Zq39secretValue again",
            manyShown + "[REDACTED] again" },
        // Not hidden at all before.
        { "an XML element", "<login><user>bob</user><password>Zq9hunter2</password></login>",
            "<login><user>bob</user><password>[REDACTED]</password></login>" },
        { "HTML-escaped JSON", "{&quot;access_token&quot;:&quot;Zq9tok3n&quot;,&quot;n&quot;:1}",
            "{&quot;access_token&quot;:&quot;[REDACTED]&quot;,&quot;n&quot;:1}" },
        { "the second cookie of a header", "Cookie: lang=en; prefs=Zq9cookie7\r\nAccept: */*",
            "Cookie: [REDACTED]\r\nAccept: */*" },
        { "a session", R"({"session":"Zq9sess1on","n":1})", R"({"session":"[REDACTED]","n":1})" },
        { "a session as a word of its own", R"({"user_session":"Zq9us3r"} captureSession: 3 frames)",
            R"({"user_session":"[REDACTED]"} captureSession: 3 frames)" },
        { "a sid", "sid=Zq9s1d&page=2", "sid=[REDACTED]&page=2" },
        { "a secret key", "secret_key: Zq9k3y\nnext", "secret_key: [REDACTED]\nnext" },
        { "a passphrase", R"({"passphrase":"Zq9phrase"})", R"({"passphrase":"[REDACTED]"})" },
        { "a credential", "credential=Zq9cred&x=1", "credential=[REDACTED]&x=1" },
        { "an auth value", R"({"auth":"Zq9auth1"})", R"({"auth":"[REDACTED]"})" },
        { "an anti-forgery value", "_csrf=Zq9csrf1&x=1", "_csrf=[REDACTED]&x=1" },
        { "a session cookie's name", "PHPSESSID=Zq9php1; Path=/", "PHPSESSID=[REDACTED]; Path=/" },
        { "an apostrophe inside a secret of a cut, escaped body", R"({"error":"{\"api_key\":\"Zq9'Y_7zhx)",
            R"({"error":"{\"api_key\":\"[REDACTED]\")" },
        { "a signed URL's signature",
            "GET https://b.example/o.png?X-Amz-Date=20260101&X-Amz-Signature=5257a869e7ec&X-Amz-Expires=300",
            "GET https://b.example/o.png?X-Amz-Date=20260101&X-Amz-Signature=[REDACTED]&X-Amz-Expires=300" },
        { "a shared access signature", "?sv=2024&sig=Zq9sAs%2Bsig%3D&se=2026",
            "?sv=2024&sig=[REDACTED]&se=2026" },
        { "a signed token under its name", "callback?jwt=" + jwt + "&state=1",
            "callback?jwt=[REDACTED]&state=1" },
        { "a signed token alone in a sentence", "upstream refused " + jwt + ". Sign in again",
            "upstream refused [REDACTED]. Sign in again" },
        { "a signed token in a cut body", R"({"error":"the token )" + jwt.left(60),
            R"({"error":"the token [REDACTED])" },
        { "a multipart field named as a password",
            "--Zb\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nZq9 it's \"mine\"\r\n"
            "--Zb\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nbob\r\n--Zb--",
            "--Zb\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n[REDACTED]\r\n"
            "--Zb\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\nbob\r\n--Zb--" },
        { "a multipart field of a key in an escaped body",
            R"({"detail":"--Zb\r\nContent-Disposition: form-data; name=\"api_key\"\r\n\r\nZq9k3y)",
            R"({"detail":"--Zb\r\nContent-Disposition: form-data; name=\"api_key\"\r\n\r\n[REDACTED])" },
        { "a quoted cookie value", "Set-Cookie: _csrf=\"Zq9 csrf\"; Path=/",
            "Set-Cookie: [REDACTED]; Path=/" },
        { "a webhook's signature in parts", "Stripe-Signature: t=1700000000,v1=5257a869e7ec\r\nAccept: */*",
            "Stripe-Signature: [REDACTED]\r\nAccept: */*" },
        { "a signature header of a version", "X-Hub-Signature-256: sha256=5257a869e7ec\r\n",
            "X-Hub-Signature-256: [REDACTED]\r\n" },
        { "an assertion", R"({"client_assertion":"Zq9assert"})", R"({"client_assertion":"[REDACTED]"})" },
        { "a signature header named with its algorithm", "X-Signature-Ed25519: 5257a869e7ec\r\n",
            "X-Signature-Ed25519: [REDACTED]\r\n" },
        { "a platform-agnostic security token", "refused v4.public.eyJzdWIiOiJ1c2VyIn0Zq9abcdefgh now",
            "refused [REDACTED] now" },
        { "a field named as a secret in a list of fields",
            R"({"headers":[{"name":"X-Api-Key","value":"Zq9abcdef"},{"name":"Accept","value":"*/*"}]})",
            R"({"headers":[{"name":"X-Api-Key","value":"[REDACTED]"},{"name":"Accept","value":"*/*"}]})" },
        { "a page's hidden field",
            R"(<input type="hidden" name="csrf_token" value="Zq9csrf123"><input name="user" value="bob">)",
            R"(<input type="hidden" name="csrf_token" value="[REDACTED]"><input name="user" value="bob">)" },
        // Hidden wrongly before.
        { "prose about a token", "Invalid token: signature expired; check the signature",
            "Invalid token: signature expired; check the signature" },
        { "a token's state after its name", "Invalid token: expired", "Invalid token: expired" },
        { "a session's state, capitalised, before more words", "session: Expired, sign in again",
            "session: Expired, sign in again" },
        { "a password required", "Password: required.", "Password: required." },
        { "a key missing, in an escaped body", R"({"error":"{\"api_key\": missing}"})",
            R"({"error":"{\"api_key\": missing}"})" },
        { "a capitalised sentence after a token's name", "Token: Not valid anymore",
            "Token: Not valid anymore" },
        { "a token's state in Turkish", "token: geçersiz", "token: geçersiz" },
        { "an error code after a token's name", "token: invalid_token; Token: TOKEN_EXPIRED",
            "token: invalid_token; Token: TOKEN_EXPIRED" },
        { "a field's state under its name",
            R"({"password":"required","token":"expired"} <token>expired</token>)",
            R"({"password":"required","token":"expired"} <token>expired</token>)" },
        { "a password's fault after its name", "password: too short; Password: not set",
            "password: too short; Password: not set" },
        { "the scheme of a credential in a string",
            R"({"authorization":"Bearer Zq9abcdefgh"} sent with the Bearer scheme)",
            R"({"authorization":"Bearer [REDACTED]"} sent with the Bearer scheme)" },
        { "a challenge's parameter",
            R"(WWW-Authenticate: Bearer resource_metadata="https://x.example/.well-known/oauth")",
            R"(WWW-Authenticate: Bearer resource_metadata="https://x.example/.well-known/oauth")" },
        { "a password of none", R"({"password":"none"} and none left)",
            R"({"password":"[REDACTED]"} and none left)" },
        { "a short number under a secret's name", R"({"token":12345,"retry_after":12345})",
            R"({"token":"[REDACTED]","retry_after":12345})" },
        { "a path through a folder named like a secret", "file=/home/u/token=1/x.json",
            "file=/home/u/token=1/x.json" },
        { "a scope named like a secret", "Token::verify failed in AuthToken::refresh",
            "Token::verify failed in AuthToken::refresh" },
        // Two searches hide the same stretch: the mark is that of the one that found it first, the name's.
        { "a provider key under a secret's name", R"({"api_key":"sk-abcdefghij0123"} key sk-klmnopqrst4567)",
            R"({"api_key":"[REDACTED]"} key [REDACTED_KEY])" },
        // Every layer finds an empty value: marked twice, it read as a value the next time.
        { "an empty value in a text with escapes", R"({"password":"","next":"https%3A%2F%2Fx"})",
            R"({"password":"[REDACTED]","next":"https%3A%2F%2Fx"})" },
    };
    return rows;
}

} // namespace

// Each shape a secret takes is hidden, and nothing else of the text changes.
TEST(ZunoSecretRedactor, HidesEachShapeAndNothingElse)
{
    for (const ExactRow &row : exactRows()) {
        SCOPED_TRACE(row.name);
        const QString shown = ZunoSecretRedactor::redacted(row.text);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(ZunoSecretRedactor::redacted(shown), shown);
    }
    // A body cut inside, which the gate of error bodies redacts as text.
    EXPECT_EQ(ZunoHttpErrorBody::readableText(R"({"api\u005fkey":"Zq9ab\"cdEFGH12", "n": [1)"),
        QStringLiteral(R"({"api\u005fkey":"[REDACTED]", "n": [1)"));
}

// Texts built to make a careless scanner go back over them (unclosed nesting, runs of quotes, escapes and
// scheme words) still end, with the secret after them hidden. A quadratic scan would not end within the
// test's time limit here.
TEST(ZunoSecretRedactor, LongHostileTextsStillHideTheSecret)
{
    const QString tail = planted(QStringLiteral(" access_token=SECRET"));
    const std::vector<std::pair<const char *, QString>> texts = {
        { "unclosed objects under secret names", QStringLiteral(R"({"token":)").repeated(40000) },
        { "quotes", QStringLiteral("\"").repeated(300000) },
        { "backslashes", QStringLiteral("\\").repeated(300000) },
        { "percent-encoded percent signs", QStringLiteral("%25").repeated(100000) },
        { "escaped escapes", QStringLiteral("\\\\u005c").repeated(40000) },
        { "scheme words", QStringLiteral("bearer ").repeated(50000) },
        { "key prefixes", QStringLiteral("sk-").repeated(100000) },
        { "names without values", QStringLiteral("password password ").repeated(20000) },
        { "form fields named as secrets without a blank line",
            QStringLiteral("Content-Disposition: form-data; name=\"password\"\r\n").repeated(20000) },
        { "tags naming a secret", QStringLiteral("<input name=token value=").repeated(20000) },
        { "token headers", QStringLiteral("eyJhbGciOi.").repeated(30000) },
        { "security token prefixes", QStringLiteral("v4.public.").repeated(30000) },
    };
    for (const auto &[name, text] : texts) {
        SCOPED_TRACE(name);
        const QString shown
            = ZunoSecretRedactor::redacted(text + tail, { planted(QStringLiteral("SECRET")) });
        EXPECT_FALSE(shown.contains(kSecret));
    }
}

// Values taken for secrets elsewhere in a text: long enough not to be common words, never a literal or
// the mark itself.
TEST(ZunoSecretRedactor, SecretsInATextAreItsValuesUnderSecretNames)
{
    const QStringList found = ZunoSecretRedactor::secretsIn(planted(QStringLiteral(
        R"({"access\u005ftoken":"SECRET","password":"abc","token":null,"api_key":"[REDACTED]","user":"bob1"})")));
    EXPECT_TRUE(found.contains(kSecret));
    for (const char *absent : { "abc", "null", "[REDACTED]", "bob1" })
        EXPECT_FALSE(found.contains(QString::fromLatin1(absent))) << absent;
}

// A value said many times is remembered once: a flood of one value under secret names leaves room for
// the secret after it, which is still hidden where the text says it again.
TEST(ZunoSecretRedactor, AFloodOfOneValueLeavesRoomForTheSecretAfterIt)
{
    const QString text = QStringLiteral(R"({"k_token":"Zq9floodValue1"},)").repeated(6000)
        + QStringLiteral(R"({"api_key":"Zq9LateSecret77"} said again: Zq9LateSecret77)");
    const QString shown = ZunoSecretRedactor::redacted(text);
    EXPECT_TRUE(shown.endsWith(QStringLiteral(R"({"api_key":"[REDACTED]"} said again: [REDACTED])")))
        << shown.right(80).toStdString();
}

// What the redactor remembers to look for elsewhere in a text holds fewer characters than half the text,
// however many secrets it holds: here 20,000 values that, each with its decoded form, hold more
// characters than the text itself. The first of them are remembered.
TEST(ZunoSecretRedactor, RemembersAtMostAShareOfTheText)
{
    QString text = QStringLiteral("{");
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral(R"("t%1_token":"Zq%1x\"secretValue%1",)").arg(i);
    text += QStringLiteral(R"("n":1})");
    const QStringList remembered = ZunoSecretRedactor::secretsIn(text);
    qsizetype characters = 0;
    for (const QString &value : remembered)
        characters += value.size();
    EXPECT_LE(characters, text.size() / 2);
    EXPECT_TRUE(remembered.contains(QStringLiteral(R"(Zq0x"secretValue0)")));
}
