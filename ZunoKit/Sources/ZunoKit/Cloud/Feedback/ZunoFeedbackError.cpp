/*
 * Builds the feedback form's errors with their English and Turkish messages. Each factory stores
 * the one value its case needs: a limit, a cleaned server message, or a host with a failure
 * detail. The values it does not need stay at zero or empty. The `what()` text is always built in
 * English at construction, while `description()` reads the current language at each call.
 */
#include "ZunoFeedbackError.h"

#include "ZunoHttpErrorBody.h"
#include "ZunoText.h"

ZunoFeedbackError::ZunoFeedbackError(Case errorCase, int limit, const QString &text, const QString &host)
    : m_case(errorCase)
    , m_limit(limit)
    , m_text(text)
    , m_host(host)
    , m_what(description(ZunoLanguage::en).toStdString())
{
}

ZunoFeedbackError ZunoFeedbackError::tooManyScreenshots(int max)
{
    // For example, `tooManyScreenshots(5)` later reads "You can attach up to 5 screenshots."
    return ZunoFeedbackError(Case::tooManyScreenshots, max);
}

ZunoFeedbackError ZunoFeedbackError::screenshotTooLarge(int maxMB)
{
    // A whole number of megabytes, shown as given: 10 gives "smaller than 10 MB".
    return ZunoFeedbackError(Case::screenshotTooLarge, maxMB);
}

ZunoFeedbackError ZunoFeedbackError::serverRejected(const QString &message)
{
    // The server's words pass the error-body reader once here and are then shown untranslated in
    // every language.
    return ZunoFeedbackError(Case::serverRejected, 0, ZunoHttpErrorBody::readableMessage(message));
}

ZunoFeedbackError ZunoFeedbackError::networkFailure(const QString &host, const QString &detail)
{
    // Both end up in the message: the host names what could not be reached, and the detail, in
    // parentheses, says what went wrong.
    return ZunoFeedbackError(Case::networkFailure, 0, detail, host);
}

ZunoFeedbackError ZunoFeedbackError::invalidEndpoint()
{
    return ZunoFeedbackError(Case::invalidEndpoint);
}

ZunoFeedbackError ZunoFeedbackError::invalidEmail()
{
    return ZunoFeedbackError(Case::invalidEmail);
}

ZunoFeedbackError ZunoFeedbackError::messageTooShort()
{
    return ZunoFeedbackError(Case::messageTooShort);
}

QString ZunoFeedbackError::description() const
{
    return description(ZunoLanguages::current());
}

QString ZunoFeedbackError::description(ZunoLanguage language) const
{
    // Formatted for every case, though only the two screenshot cases show it.
    const QString limit = QString::number(m_limit);
    switch (m_case) {
    case Case::tooManyScreenshots:
        return zunoText(QStringLiteral("You can attach up to ") + limit + QStringLiteral(" screenshots."),
            QStringLiteral("En fazla ") + limit + QStringLiteral(" ekran görüntüsü ekleyebilirsiniz."),
            language);
    case Case::screenshotTooLarge:
        return zunoText(
            QStringLiteral("Each screenshot must be smaller than ") + limit + QStringLiteral(" MB."),
            QStringLiteral("Her ekran görüntüsü en fazla ") + limit + QStringLiteral(" MB olabilir."),
            language);
    case Case::serverRejected:
        return m_text;
    case Case::networkFailure:
        return zunoText(QStringLiteral("Could not reach ") + m_host + QStringLiteral(" (") + m_text
                + QStringLiteral("). You can open the feedback page in your browser instead."),
            m_host + QStringLiteral(" adresine ulaşılamadı (") + m_text
                + QStringLiteral("). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz."),
            language);
    case Case::invalidEndpoint:
        return zunoText(QStringLiteral("Feedback server address could not be resolved."),
            QStringLiteral("Geri bildirim sunucu adresi çözümlenemedi."), language);
    case Case::invalidEmail:
        return zunoText(QStringLiteral("Please enter a valid email address."),
            QStringLiteral("Lütfen geçerli bir e-posta adresi girin."), language);
    case Case::messageTooShort:
        // The 10 in both texts is written out, not read from `m_limit`, which stays 0 for this
        // case.
        return zunoText(QStringLiteral("Please write a bit more detail (at least 10 characters)."),
            QStringLiteral("Lütfen en az 10 karakterlik kısa bir açıklama yazın."), language);
    }
    // Reached only for a case value outside the enumerators, since every case returns.
    return {};
}
