#pragma once

#include "ZunoLanguage.h"
#include "ZunoWords.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// The credits account's failures, with their English and Turkish messages.
class ZunoCreditsError : public std::exception {
public:
    enum class Kind {
        insufficientCredits,
        serverError,
        signInFailed,
        invalidGatewayURL,
        notSignedIn,
        unauthorized,
        signInTimedOut,
        signInCancelled,
        tokenNotSaved,
        tokenNotRemoved
    };

    static ZunoCreditsError insufficientCredits(std::optional<qint64> availableMicros);
    static ZunoCreditsError serverError(int status, const QString &message);
    static ZunoCreditsError signInFailed(const QString &message);
    static ZunoCreditsError invalidGatewayURL() { return ZunoCreditsError(Kind::invalidGatewayURL); }
    static ZunoCreditsError notSignedIn() { return ZunoCreditsError(Kind::notSignedIn); }
    static ZunoCreditsError unauthorized() { return ZunoCreditsError(Kind::unauthorized); }
    static ZunoCreditsError signInTimedOut() { return ZunoCreditsError(Kind::signInTimedOut); }
    static ZunoCreditsError signInCancelled() { return ZunoCreditsError(Kind::signInCancelled); }
    // The token could not be written to the account file at `path`, for `reason` (words that follow "the
    // file": "could not be written: …"), said in the language the error is described in.
    static ZunoCreditsError tokenNotSaved(const QString &path, const ZunoWords &reason = {});
    // A sign-out could not take the token out of the account file at `path`, for `reason`: still signed in.
    static ZunoCreditsError tokenNotRemoved(const QString &path, const ZunoWords &reason = {});

    Kind kind() const { return m_kind; }
    // insufficientCredits
    std::optional<qint64> availableMicros() const { return m_availableMicros; }
    // serverError
    int status() const { return m_status; }
    // serverError and signInFailed; the file's path for tokenNotSaved and tokenNotRemoved
    QString message() const { return m_message; }
    // Why the file was not changed, for tokenNotSaved and tokenNotRemoved; empty when not known.
    ZunoWords reason() const { return m_reason; }

    // In `ZunoLanguages::current()`, read at each call.
    QString errorDescription() const;
    QString description(ZunoLanguage language) const;
    // The description in the language current when the error was made.
    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const ZunoCreditsError &other) const
    {
        return m_kind == other.m_kind && m_availableMicros == other.m_availableMicros
            && m_status == other.m_status && m_message == other.m_message && m_reason == other.m_reason;
    }

private:
    explicit ZunoCreditsError(Kind kind);
    // An error about the account file at `path`, for `reason`.
    static ZunoCreditsError ofFile(Kind kind, const QString &path, const ZunoWords &reason);
    // The reason after its lead, in `language`; nothing without one.
    QString because(ZunoLanguage language) const;

    Kind m_kind;
    std::optional<qint64> m_availableMicros;
    int m_status = 0;
    QString m_message;
    ZunoWords m_reason;
    std::string m_what;
};
