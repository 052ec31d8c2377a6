/*
 * Decides which account files a manager uses and keeps the gateway token in them through
 * `ZunoAccountTokenFile`. An explicit directory wins; otherwise a non-blank environment variable
 * decides, and otherwise two folders under the application-support path do. The token key is
 * rebuilt from the resolved gateway address on every call, so each gateway has its own entry.
 * Reads try the primary file before the legacy one. Writes and removals visit every file, but only
 * the primary file decides the result of a save, while any failure fails a removal.
 */
#include "ZunoCreditsAccountManager.h"

#include "ZunoAccountTokenFile.h"
#include "ZunoAppVersion.h"
#include "ZunoBundle.h"
#include "ZunoCreditsError.h"
#include "ZunoFeedbackService.h"
#include "ZunoPaths.h"
#include "ZunoServiceURL.h"
#include "ZunoWebURL.h"

#include <QDir>

namespace {

// The fixed account file name inside `directory`.
QString accountFileIn(const QString &directory)
{
    return QDir(directory).filePath(QLatin1String(ZunoCreditsAccountManager::kAccountFileName));
}

// The base's edge slashes are stripped before the path, which starts with "/", is appended, so
// "base/" gives "base/en/credits" with no doubled slash. None when the result does not parse as a
// web address.
std::optional<QUrl> portalURL(const QString &portalBase, const char *path)
{
    return ZunoWebURL::parse(ZunoServiceURL::withoutEdgeSlashes(portalBase) + QLatin1String(path));
}

} // namespace

ZunoCreditsAccountManager::ZunoCreditsAccountManager(const std::optional<QString> &accountDirectory,
    const std::optional<QString> &legacyDirectory, const std::optional<QString> &gatewayURLOverride,
    std::shared_ptr<ZunoHttpSession> session)
    : m_gatewayURLOverride(gatewayURLOverride)
    , m_session(std::move(session))
{
    // With an explicit directory the environment is never read, and the legacy file exists only
    // when a legacy directory is also given.
    if (accountDirectory) {
        m_primaryAccountFile = accountFileIn(*accountDirectory);
        if (legacyDirectory)
            m_legacyAccountFile = accountFileIn(*legacyDirectory);
        return;
    }
    // The first variable wins when present at all, even blank; a blank value means the defaults.
    std::optional<QString> fromEnvironment;
    if (qEnvironmentVariableIsSet(kAccountDirectoryVariable))
        fromEnvironment = qEnvironmentVariable(kAccountDirectoryVariable);
    else if (qEnvironmentVariableIsSet(kSiblingAccountDirectoryVariable))
        fromEnvironment = qEnvironmentVariable(kSiblingAccountDirectoryVariable);
    if (fromEnvironment && !fromEnvironment->trimmed().isEmpty()) {
        m_primaryAccountFile = accountFileIn(*fromEnvironment);
        return;
    }
    // The default places: both a primary and a legacy file, in two folders under application
    // support.
    const QDir support(ZunoPaths::applicationSupport());
    m_primaryAccountFile = accountFileIn(support.filePath(QStringLiteral("Quarnwell")));
    m_legacyAccountFile = accountFileIn(support.filePath(QStringLiteral("com.dezevevEZU.dezevevEZU")));
}

std::shared_ptr<ZunoCreditsAccountManager> ZunoCreditsAccountManager::shared()
{
    // A function-local static, built once on the first call (initialisation is thread-safe in
    // C++11 and later); every later call returns the same manager.
    static const std::shared_ptr<ZunoCreditsAccountManager> manager
        = std::make_shared<ZunoCreditsAccountManager>();
    return manager;
}

QString ZunoCreditsAccountManager::resolvedGatewayURL(const std::optional<QString> &override)
{
    return ZunoServiceURL::resolve(override, kGatewayURLEnvironmentVariable,
        QLatin1String(kGatewayURLDefaultsKey), QString::fromLatin1(kDefaultGatewayURL),
        ZunoServiceURL::Trimming::whiteSpaceAndSlashes);
}

QString ZunoCreditsAccountManager::currentAppHeader()
{
    const ZunoBundle &bundle = ZunoBundle::main();
    const QString name = ZunoFeedbackService::resolvedCurrentAppName(bundle, QStringLiteral("Quarnwell"));
    const QString version
        = ZunoAppVersion::current(bundle, QStringLiteral("1.0.0"), QStringLiteral("100")).shortVersion;
    // For example, name "X" and short version "1.2" give "X/1.2 Linux".
    return name + QLatin1Char('/') + version + QStringLiteral(" Linux");
}

QString ZunoCreditsAccountManager::tokenKey() const
{
    // Resolved on each call, so a changed environment variable or defaults key selects a different
    // entry.
    return QLatin1String(kTokenKeyPrefix) + resolvedGatewayURL(m_gatewayURLOverride);
}

std::vector<QString> ZunoCreditsAccountManager::accountFiles() const
{
    // The primary file comes first, so reads prefer it.
    std::vector<QString> files { m_primaryAccountFile };
    if (m_legacyAccountFile)
        files.push_back(*m_legacyAccountFile);
    return files;
}

std::optional<QString> ZunoCreditsAccountManager::savedToken() const
{
    const QString key = tokenKey();
    for (const QString &file : accountFiles()) {
        // A token that is blank after trimming counts as none, and the search goes on to the next
        // file.
        const QString token = ZunoAccountTokenFile::value(file, key).value_or(QString()).trimmed();
        if (!token.isEmpty())
            return token;
    }
    return std::nullopt;
}

bool ZunoCreditsAccountManager::saveToken(const QString &token, std::stop_token stop, ZunoWords *reason) const
{
    const QString trimmed = token.trimmed();
    // A blank token touches no file and reports success.
    if (trimmed.isEmpty())
        return true;
    const QString key = tokenKey();
    bool savedInPrimary = true;
    // Every file is written even after a failure, but only the primary file's outcome is returned
    // and copied into `reason`, an empty failure on success.
    for (const QString &file : accountFiles()) {
        const ZunoAccountTokenFile::Change saved = ZunoAccountTokenFile::setValue(file, key, trimmed, stop);
        if (file == m_primaryAccountFile) {
            savedInPrimary = bool(saved);
            if (reason)
                *reason = saved.failure;
        }
    }
    return savedInPrimary;
}

void ZunoCreditsAccountManager::clearLocalToken(std::stop_token stop) const
{
    const QString key = tokenKey();
    std::optional<ZunoCreditsError> failure;
    // Every file is cleared that can be, and the first that could not is told.
    for (const QString &file : accountFiles()) {
        const ZunoAccountTokenFile::Change removed = ZunoAccountTokenFile::removeValue(file, key, stop);
        // Only the first failure is kept, and later files are still attempted; the throw comes
        // after the loop.
        if (!removed && !failure)
            failure = ZunoCreditsError::tokenNotRemoved(file, removed.failure);
    }
    if (failure)
        throw *failure;
}

std::optional<QUrl> ZunoCreditsAccountManager::topUpURL(const QString &portalBase, ZunoLanguage language)
{
    // Turkish gets its own path; any other language gets the English one.
    return portalURL(portalBase, language == ZunoLanguage::tr ? "/kredi" : "/en/credits");
}

std::optional<QUrl> ZunoCreditsAccountManager::budgetsURL(const QString &portalBase, ZunoLanguage language)
{
    return portalURL(portalBase, language == ZunoLanguage::tr ? "/kullanim" : "/en/usage");
}
