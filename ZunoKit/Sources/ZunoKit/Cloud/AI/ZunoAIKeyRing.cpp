/*
 * Stores API keys in the system keyring under one service name, keyed by the endpoint's normalized
 * origin, so that every config pointing at the same server shares one key. `originFor` takes the
 * config's own endpoint and falls back to its provider's default endpoint. `load`, `save`,
 * `exists` and `remove` all turn an empty origin away before touching the store. `cardHooks` hands
 * `exists`, `save` and `remove` out as the card's three hooks.
 */
#include "ZunoAIKeyRing.h"

#include "ZunoKeychainError.h"
#include "ZunoKeychainStore.h"
#include "ZunoWebURL.h"

#include <QtDebug>

namespace ZunoAIKeyRing {

namespace {

QString service()
{
    return QString::fromLatin1(kService);
}

} // namespace

// Lower-cases scheme and host and drops a port equal to the scheme's default, so an https address
// on port 443 keeps only scheme and host, while port 8443 appends ":8443". Path and query are
// dropped, and port -1 means none was given.
std::optional<QString> origin(const QString &endpointURL)
{
    const auto url = ZunoWebURL::parse(endpointURL.trimmed());
    if (!url)
        return std::nullopt;
    const QString scheme = url->scheme().toLower();
    QString result = scheme + QStringLiteral("://") + url->host().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = url->port();
    if (port != -1 && port != defaultPort)
        result += QLatin1Char(':') + QString::number(port);
    return result;
}

// When neither the config's endpoint nor the provider's default parses, the result is empty, and
// then `exists` gives false, `load` none, and `save` and `remove` false.
QString originFor(const ZunoAIConfig &config)
{
    if (const auto own = origin(config.endpointURL))
        return *own;
    return origin(defaultEndpoint(config.provider)).value_or(QString());
}

bool exists(const QString &origin)
{
    return !origin.isEmpty() && ZunoKeychainStore::exists(service(), origin);
}

std::optional<QString> load(const QString &origin)
{
    if (origin.isEmpty())
        return std::nullopt;
    return ZunoKeychainStore::load(service(), origin);
}

// Keychain errors are logged and turned into false here, never passed on to the caller.
bool save(const QString &origin, const QString &key)
{
    if (origin.isEmpty() || key.isEmpty())
        return false;
    try {
        ZunoKeychainStore::save(key, service(), origin);
    } catch (const ZunoKeychainError &error) {
        qWarning("The API key for %s was not saved in the keyring: %s", qPrintable(origin), error.what());
        return false;
    }
    return true;
}

bool remove(const QString &origin)
{
    if (origin.isEmpty())
        return false;
    try {
        ZunoKeychainStore::remove(service(), origin);
    } catch (const ZunoKeychainError &error) {
        // The card says the key stays; the log says why.
        qWarning("The API key for %s was not removed from the keyring: %s", qPrintable(origin), error.what());
        return false;
    }
    return true;
}

std::optional<QString> keyFor(const ZunoAIConfig &config)
{
    return load(originFor(config));
}

ZunoAIKeyHooks cardHooks()
{
    ZunoAIKeyHooks hooks;
    hooks.hasSavedKey = [](const QString &origin) { return exists(origin); };
    hooks.saveKey = [](const QString &origin, const QString &key) { return save(origin, key); };
    hooks.clearKey = [](const QString &origin) { return remove(origin); };
    return hooks;
}

} // namespace ZunoAIKeyRing
