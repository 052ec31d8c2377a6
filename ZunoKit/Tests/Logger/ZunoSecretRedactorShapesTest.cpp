#include "ZunoHttpErrorBody.h"
#include "ZunoRedactorHostileTexts.h"
#include "ZunoSecretRedactor.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text in, the secrets that must vanish from it, and the plain words that must stay as they are.
struct ShapeRow {
    QString name;
    QString text;
    QStringList gone;
    QStringList kept;
};

// `body` escaped into `wraps` JSON bodies, one inside the other.
QString wrapped(QString body, int wraps)
{
    for (int i = 0; i < wraps; ++i)
        body = QStringLiteral(R"({"detail":")") + zunoJsonEscaped(body) + QStringLiteral(R"("})");
    return body;
}

const QString kJwt
    = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJaUTlVc2VyIn0.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV");

std::vector<ShapeRow> urlRows()
{
    std::vector<ShapeRow> rows = {
        { "a password in an https URL",
            "GET https://alice:Zq9Y8x7W6v5U4t3S2r1P@api.example.com/v1/items failed",
            { "Zq9Y8x7W6v5U4t3S2r1P" }, { "GET https://alice:", "@api.example.com/v1/items failed" } },
        { "a password in a database URL", "connect postgres://app:hunter2pass@db.internal:5432/app refused",
            { "hunter2pass" }, { "postgres://app:", "@db.internal:5432/app refused" } },
        { "a password with no user", "redis://:Zq9redisPass1@cache:6379/0 down", { "Zq9redisPass1" },
            { "redis://:", "@cache:6379/0 down" } },
        { "a password holding an unescaped @", "https://bob:Zq9p@ss1@host.example/x", { "Zq9p@ss1", "ss1@" },
            { "https://bob:", "@host.example/x" } },
        { "a percent-encoded password said again decoded",
            "https://bob:Zq9%40pass%2Fword@host/x; retry with Zq9@pass/word",
            { "Zq9%40pass%2Fword", "Zq9@pass/word" }, { "https://bob:", "@host/x; retry with " } },
        { "a password in a URL escaped into JSON", R"({"url":"postgres:\/\/app:Zq9hunter2@db\/app","n":1})",
            { "Zq9hunter2" }, { R"("url":"postgres:\/\/app:)", R"(@db\/app","n":1)" } },
        { "a URL's password said again",
            "https://alice:Zq9Y8x7W6v5U4t3S2r1P@api.example.com/ then "
            "Zq9Y8x7W6v5U4t3S2r1P again",
            { "Zq9Y8x7W6v5U4t3S2r1P" }, { " then ", " again" } },
        { "URLs without a password",
            "see https://example.com:8443/p?x=1, https://alice@example.com/ and http://[::1]:8080/ or "
            "mail bob@example.com at 10:30@home",
            {},
            { "see https://example.com:8443/p?x=1, https://alice@example.com/ and http://[::1]:8080/ or "
              "mail bob@example.com at 10:30@home" } },
    };
    for (const char *scheme : { "mysql", "mongodb+srv", "amqp", "ftp", "ldap", "smtps", "sftp", "git+ssh" }) {
        const QString s = QString::fromLatin1(scheme);
        rows.push_back({ s + QStringLiteral(" URL"), s + QStringLiteral("://svc:Zq9Secret77@host.lan/db x"),
            { QStringLiteral("Zq9Secret77") },
            { s + QStringLiteral("://svc:"), QStringLiteral("@host.lan/db x") } });
    }
    return rows;
}

std::vector<ShapeRow> keyRows()
{
    const QString body = QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\nBKcwggSjAgEAAoIBAQC7Zq9KeyLine2\n"
                                        "Zq9KeyLastLine3==");
    std::vector<ShapeRow> rows;
    for (const char *type : { "", "RSA ", "EC ", "DSA ", "ENCRYPTED ", "OPENSSH " }) {
        const QString label = QString::fromLatin1(type) + QStringLiteral("PRIVATE KEY");
        const QString block = QStringLiteral("-----BEGIN %1-----\n%2\n-----END %1-----").arg(label, body);
        rows.push_back({ QStringLiteral("a bare %1 block").arg(label),
            QStringLiteral("key:\n") + block + QStringLiteral("\nnext line"),
            { QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"), QStringLiteral("Zq9KeyLine2"),
                QStringLiteral("Zq9KeyLastLine3") },
            { QStringLiteral("key:\n-----BEGIN %1-----\n").arg(label),
                QStringLiteral("\n-----END %1-----\nnext line").arg(label) } });
        QString escaped = block;
        escaped.replace(u'\n', QLatin1String("\\n"));
        rows.push_back({ QStringLiteral("a %1 block in JSON").arg(label),
            QStringLiteral(R"({"pem":"%1\n","n":1})").arg(escaped),
            { QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"), QStringLiteral("Zq9KeyLine2"),
                QStringLiteral("Zq9KeyLastLine3") },
            { QStringLiteral(R"({"pem":"-----BEGIN %1-----\n)").arg(label),
                QStringLiteral(R"(\n-----END %1-----\n","n":1})").arg(label) } });
    }
    rows.push_back({ "a PGP key block",
        "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBGZq9PgpKeyBody1\n=Zq9c\n"
        "-----END PGP PRIVATE KEY BLOCK-----",
        { "lQOYBGZq9PgpKeyBody1" },
        { "-----BEGIN PGP PRIVATE KEY BLOCK-----\n", "-----END PGP PRIVATE KEY BLOCK-----" } });
    rows.push_back({ "an encrypted block with headers",
        "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,Zq9IvHex0011\n\n"
        "Zq9EncryptedBody44\n-----END RSA PRIVATE KEY-----\nok",
        { "Zq9EncryptedBody44", "Zq9IvHex0011" },
        { "-----BEGIN RSA PRIVATE KEY-----\n", "\n-----END RSA PRIVATE KEY-----\nok" } });
    rows.push_back({ "a block cut short in JSON",
        R"({"pem":"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0\nZq9Cut)",
        { "MIIEvQIBADANBgkqhkiG9w0", "Zq9Cut" }, { R"({"pem":"-----BEGIN PRIVATE KEY-----\n)" } });
    rows.push_back({ "a block in a doubly escaped body",
        wrapped(
            QStringLiteral(
                R"({"pem":"-----BEGIN EC PRIVATE KEY-----\nMHcCAQEEIZq9EcBody55\n-----END EC PRIVATE KEY-----"})"),
            1),
        { "MHcCAQEEIZq9EcBody55" }, { "-----BEGIN EC PRIVATE KEY-----", "-----END EC PRIVATE KEY-----" } });
    rows.push_back({ "public blocks",
        "-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQ\n-----END PUBLIC KEY-----\n-----BEGIN "
        "CERTIFICATE-----\n"
        "MIIDdzCCAl+gAwIBAgIE\n-----END CERTIFICATE-----",
        {},
        { "-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQ\n-----END PUBLIC KEY-----\n-----BEGIN "
          "CERTIFICATE-----\n"
          "MIIDdzCCAl+gAwIBAgIE\n-----END CERTIFICATE-----" } });
    return rows;
}

std::vector<ShapeRow> schemeParameterRows()
{
    return {
        { "a Digest credential",
            R"(Authorization: Digest username="alice", realm="api@example.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", qop=auth, nc=00000001, cnonce="0a4f113b", response="6629fae49393a05397450978507c4ef1", opaque="5ccc069c403ebaf9f0171e9517f40e41")",
            { "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "6629fae49393a05397450978507c4ef1",
                "5ccc069c403ebaf9f0171e9517f40e41" },
            { R"(Authorization: Digest username="alice", realm="api@example.com", nonce=")",
                R"(", uri="/dir/index.html", qop=auth, nc=00000001, cnonce=")" } },
        { "a Digest challenge",
            R"(WWW-Authenticate: Digest realm="api", qop="auth", nonce="Zq9nonce1234", opaque="Zq9opaque5678")",
            { "Zq9nonce1234", "Zq9opaque5678" },
            { R"(WWW-Authenticate: Digest realm="api", qop="auth", nonce=")" } },
        { "a Digest credential unquoted",
            "Proxy-Authorization: DIGEST username=bob, response=Zq9abcdef0123, nc=1", { "Zq9abcdef0123" },
            { "DIGEST username=bob, response=", ", nc=1" } },
        { "a Digest credential escaped into JSON",
            R"({"sent":"Authorization: Digest username=\"bob\", nonce=\"Zq9n0nce77\", response=\"Zq9resp88\""})",
            { "Zq9n0nce77", "Zq9resp88" }, { R"(Digest username=\"bob\", nonce=)" } },
        { "a Hawk credential",
            R"(Authorization: Hawk id="dh37fgj492je", ts="1353832234", nonce="j4h3g2", ext="some-app-ext-data", mac="6R4rV5iE+NPoym+WwjeHzjAGXUtLNIxmo1vpMofpLAE=")",
            { "j4h3g2", "6R4rV5iE+NPoym+WwjeHzjAGXUtLNIxmo1vpMofpLAE=" },
            { R"(Authorization: Hawk id="dh37fgj492je", ts="1353832234", nonce=")",
                R"(ext="some-app-ext-data")" } },
        { "a Digest response said again", R"(Digest username="a", response="Zq9resp0042" then Zq9resp0042)",
            { "Zq9resp0042" }, { R"(Digest username="a", response=")", " then " } },
        { "prose about a digest", "the digest of the file: sha256 over 12 blocks, Digest algorithm=SHA-256",
            {}, { "the digest of the file: sha256 over 12 blocks, Digest algorithm=SHA-256" } },
    };
}

std::vector<ShapeRow> splitJwtRows()
{
    const qsizetype dot1 = kJwt.indexOf(u'.');
    const qsizetype dot2 = kJwt.lastIndexOf(u'.');
    const QStringList pieces = kJwt.split(u'.');
    const auto at = [](qsizetype where, const QString &breakText) {
        return kJwt.left(where) + breakText + kJwt.mid(where);
    };
    std::vector<ShapeRow> rows;
    const std::vector<std::pair<QString, qsizetype>> places
        = { { "its signature", dot2 + 12 }, { "its header", 6 }, { "its payload", dot1 + 9 },
              { "after a dot", dot2 + 1 }, { "before a dot", dot1 } };
    for (const auto &[where, place] : places) {
        for (const QString &breakText :
            { QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\n    ") }) {
            const QString split = at(place, breakText);
            QStringList gone = { kJwt.mid(dot2 + 1, 10) };
            for (const QString &line : split.split(u'\n')) {
                if (line.trimmed().size() >= 6)
                    gone.append(line.trimmed());
            }
            rows.push_back({ QStringLiteral("a token split in ") + where,
                QStringLiteral("Authorization-Log: token ") + split + QStringLiteral("\nNext line stays"),
                gone, { QStringLiteral("Authorization-Log: token "), QStringLiteral("\nNext line stays") } });
        }
    }
    rows.push_back({ "a token split in JSON",
        QStringLiteral(R"({"t":")") + at(dot2 + 12, QStringLiteral("\\n"))
            + QStringLiteral(R"("} said again )") + kJwt,
        { pieces[2].left(12), pieces[2].mid(12), kJwt }, { R"({"t":")", R"("} said again )" } });
    rows.push_back({ "a whole token before a line",
        QStringLiteral("token ") + kJwt + QStringLiteral(".\nNext line\nAccept: */*"), { pieces[2] },
        { "token ", ".\nNext line\nAccept: */*" } });
    return rows;
}

// A secret under a name in a body escaped `wraps` times, maybe shown in a page, and said again elsewhere
// as written, escaped, or shown in a page. The values are those a planted-secret fuzzer found leaking: a
// quote, an apostrophe, a markup character or a backslash at the end.
std::vector<ShapeRow> escapedRows()
{
    std::vector<ShapeRow> rows;
    const QStringList values = { QStringLiteral("Zq9hEMgTYhHSl\"iyaRNMioZ%"), QStringLiteral("Zq9'RRxcfI9\\"),
        QStringLiteral("Zq9BsCm8PF<n6pPHX\\"), QStringLiteral("Zq98sm%Xs>1w4TdOOUiq<Ppv8\\"),
        QStringLiteral("Zq9plainSecret42") };
    for (const QString &value : values) {
        for (int wraps = 1; wraps <= 4; ++wraps) {
            for (const bool page : { false, true }) {
                const QString inner = QStringLiteral(R"({"password":")") + zunoJsonEscaped(value)
                    + QStringLiteral(R"(","n":1})");
                QString body = wrapped(inner, wraps);
                if (page)
                    body = zunoHtmlEscaped(body);
                const QStringList saidAgain = { value, zunoHtmlEscaped(value), zunoJsonEscaped(value) };
                for (qsizetype i = 0; i < saidAgain.size(); ++i) {
                    QStringList gone;
                    // Pieces of letters and digits a reader could take.
                    for (const QString &piece :
                        value.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))))
                        if (piece.size() >= 5)
                            gone.append(piece);
                    rows.push_back({ QStringLiteral("%1 in a body escaped %2 times%3, said again (%4)")
                                         .arg(value)
                                         .arg(wraps)
                                         .arg(page ? QStringLiteral(" in a page") : QString())
                                         .arg(i),
                        QStringLiteral("first: ") + saidAgain[i] + QStringLiteral(" then ") + body
                            + QStringLiteral(" and again: ") + saidAgain[i] + QStringLiteral(" end"),
                        gone, { QStringLiteral("first: "), QStringLiteral(" end") } });
                }
            }
        }
    }
    return rows;
}

void checkRows(const std::vector<ShapeRow> &rows)
{
    for (const ShapeRow &row : rows) {
        SCOPED_TRACE(row.name.toStdString() + "\n  text: " + row.text.toStdString());
        const QString shown = ZunoSecretRedactor::redacted(row.text);
        for (const QString &secret : row.gone)
            EXPECT_FALSE(shown.contains(secret)) << secret.toStdString() << " in " << shown.toStdString();
        for (const QString &word : row.kept)
            EXPECT_TRUE(shown.contains(word)) << word.toStdString() << " lost from " << shown.toStdString();
        EXPECT_EQ(ZunoSecretRedactor::redacted(shown), shown);
        // The gate of error texts shows the same.
        const QString body = ZunoHttpErrorBody::readableText(row.text.toUtf8());
        for (const QString &secret : row.gone)
            EXPECT_FALSE(body.contains(secret)) << secret.toStdString() << " in " << body.toStdString();
    }
}

} // namespace

TEST(ZunoSecretRedactorShapes, HidesAPasswordInAnyURLsUserPart)
{
    checkRows(urlRows());
}

TEST(ZunoSecretRedactorShapes, HidesThePrivateKeyOfEveryBlock)
{
    checkRows(keyRows());
}

TEST(ZunoSecretRedactorShapes, HidesTheProvingParametersOfACredential)
{
    checkRows(schemeParameterRows());
}

TEST(ZunoSecretRedactorShapes, HidesASignedTokenSplitOverLines)
{
    checkRows(splitJwtRows());
}

TEST(ZunoSecretRedactorShapes, HidesASecretOfAnEscapedBodyWhereverItIsSaidAgain)
{
    checkRows(escapedRows());
}
