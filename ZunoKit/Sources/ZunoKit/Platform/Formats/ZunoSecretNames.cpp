#include "ZunoSecretNames.h"

#include <algorithm>
#include <array>

namespace {

// A signature is a secret's proof (a signed URL's, a webhook's), a JWT or an assertion a token.
constexpr std::array kSecretSuffixes { u"token", u"secret", u"password", u"passwd", u"passphrase", u"apikey",
    u"privatekey", u"secretkey", u"accesskey", u"accountkey", u"credentials", u"credential", u"sessionid",
    u"sessid", u"auth", u"signature", u"jwt", u"assertion" };
// A session as a word of its own ("session", "user_session"), not the end of a longer word
// ("captureSession", a type's name), which is seldom a secret.
constexpr QStringView kSessionWord = u"session";
// A device code and a PKCE verifier are sign-in secrets; a user code is shown to the user on purpose.
constexpr std::array kSecretNames { u"authorization", u"proxyauthorization", u"cookie", u"setcookie", u"pwd",
    u"sid", u"connectsid", u"devicecode", u"codeverifier", u"sig", u"hmac", u"cookies", u"tokenhash" };
// Names that end like a secret's but name none.
constexpr std::array kPlainNames { u"oauth" };
// Anti-forgery tokens go by many names, all of them holding one of these.
constexpr std::array kSecretParts { u"csrf", u"xsrf" };

} // namespace

namespace ZunoSecretNames {

QString folded(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            folded += c.toLower();
        else if (c != u'_' && c != u'-' && c != u'.' && !c.isSpace())
            return {};
    }
    return folded;
}

bool isSecretName(QStringView name)
{
    // A version or an algorithm after a last separator names the same value ("X-Hub-Signature-256",
    // "X-Signature-Ed25519", "token_v2").
    const qsizetype separator = std::max(name.lastIndexOf(u'-'), name.lastIndexOf(u'_'));
    if (separator > 0 && separator + 1 < name.size()) {
        const QStringView last = name.sliced(separator + 1);
        if (std::any_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); })
            && std::all_of(last.begin(), last.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            name = name.first(separator);
    }
    const QString foldedName = folded(name);
    if (foldedName.isEmpty())
        return false;
    if (std::any_of(kPlainNames.begin(), kPlainNames.end(),
            [&](const char16_t *plain) { return foldedName == QStringView(plain); }))
        return false;
    if (std::any_of(kSecretSuffixes.begin(), kSecretSuffixes.end(),
            [&](const char16_t *suffix) { return foldedName.endsWith(QStringView(suffix)); }))
        return true;
    if (name.endsWith(kSessionWord, Qt::CaseInsensitive)) {
        const qsizetype before = name.size() - kSessionWord.size() - 1;
        if (before < 0 || !name[before].isLetterOrNumber())
            return true;
    }
    if (std::any_of(kSecretParts.begin(), kSecretParts.end(),
            [&](const char16_t *part) { return foldedName.contains(QStringView(part)); }))
        return true;
    return std::any_of(kSecretNames.begin(), kSecretNames.end(),
        [&](const char16_t *secret) { return foldedName == QStringView(secret); });
}

} // namespace ZunoSecretNames
