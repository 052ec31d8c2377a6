/*
 * Builds the recorder's errors through named factories, each setting the case plus, where it
 * applies, the errno, the kept file, the index flag or the set-up flag. The private constructor
 * fixes what() once from the English text. description() chooses the text for a language: the two
 * writer cases fill their clause with a reason through withReason, and the others pair the English
 * log sentence with a fixed sentence in the other language.
 */
#include "CameraRecorderError.h"

#include "ZunoText.h"

CameraRecorderError::CameraRecorderError(Case errorCase, const QString &message)
    : m_case(errorCase)
    , m_message(message)
{
    // Computed before any factory sets the errno or the other fields, so what() always equals the
    // English text of the case and message alone.
    m_what = localizedDescription().toStdString();
}

CameraRecorderError CameraRecorderError::writerSetupFailed(const QString &message, int systemError)
{
    CameraRecorderError error(Case::writerSetupFailed, message);
    // The errno changes only description(): writerSetupFailed("x", EROFS) still gives what()
    // "Failed to initialize MP4 video writer: x".
    error.m_systemError = systemError;
    return error;
}

CameraRecorderError CameraRecorderError::writerFailed(
    const QString &message, int systemError, const QString &keptFile, bool indexWritten)
{
    CameraRecorderError error(Case::writerFailed, message);
    error.m_systemError = systemError;
    error.m_keptFile = keptFile;
    error.m_indexWritten = indexWritten;
    return error;
}

CameraRecorderError CameraRecorderError::alreadyRecording()
{
    // The cases built with an empty message have fixed sentences, so message() returns empty for
    // them.
    return CameraRecorderError(Case::alreadyRecording, {});
}

CameraRecorderError CameraRecorderError::notRecording()
{
    return CameraRecorderError(Case::notRecording, {});
}

CameraRecorderError CameraRecorderError::invalidDimensions()
{
    return CameraRecorderError(Case::invalidDimensions, {});
}

CameraRecorderError CameraRecorderError::noFramesCaptured(bool whileSettingUp)
{
    CameraRecorderError error(Case::noFramesCaptured, {});
    // The flag leaves both texts unchanged; callers read it through stoppedWhileSettingUp().
    error.m_whileSettingUp = whileSettingUp;
    return error;
}

QString CameraRecorderError::description(ZunoLanguage language) const
{
    switch (m_case) {
    case Case::writerSetupFailed:
        // The writer cases take their reason through withReason, so a non-zero errno is worded in
        // the chosen language rather than left as the writer's English message.
        return withReason(QStringLiteral("Failed to initialize MP4 video writer: %1"),
            QStringLiteral("MP4 video yazıcısı hazırlanamadı: %1"), language);
    case Case::writerFailed:
        return withReason(QStringLiteral("Failed to finalize MP4 video recording: %1"),
            QStringLiteral("MP4 video kaydı tamamlanamadı: %1"), language);
    case Case::alreadyRecording:
        // The English side reuses localizedDescription, so the log line and the English
        // description cannot drift apart.
        return zunoText(
            localizedDescription(), QStringLiteral("Zaten sürmekte olan bir kamera kaydı var."), language);
    case Case::notRecording:
        return zunoText(
            localizedDescription(), QStringLiteral("Durdurulacak bir kamera kaydı yok."), language);
    case Case::invalidDimensions:
        return zunoText(localizedDescription(),
            QStringLiteral("Video karesinin boyutları H.264 kodlaması için geçersiz."), language);
    case Case::noFramesCaptured:
        return zunoText(localizedDescription(),
            QStringLiteral("Kayıt durdurulmadan önce kameradan hiç kare alınmadı."), language);
    }
    // Reached only by a Case value outside the enumerators, which yields an empty text.
    return {};
}

QString CameraRecorderError::withReason(const QString &en, const QString &tr, ZunoLanguage language) const
{
    // An errno is said in every language; the writer's own words (an encoder's or muxer's) are English
    // only, so another language says what reported them.
    const ZunoWords reason = m_systemError != 0 ? ZunoWords::systemError(m_systemError)
                                                : ZunoWords(m_message,
                                                    QStringLiteral("video kodlayıcısı ya da MP4 dosyası bir "
                                                                   "hata bildirdi"));
    // `%1` in the chosen clause takes the reason, and zunoText then picks the text for `language`.
    return zunoText(ZunoWords(en, tr).arg(reason), language);
}

QString CameraRecorderError::localizedDescription() const
{
    switch (m_case) {
    case Case::writerSetupFailed:
        // No separator check: an empty message leaves the line ending in ": ".
        return QStringLiteral("Failed to initialize MP4 video writer: ") + m_message;
    case Case::writerFailed:
        return QStringLiteral("Failed to finalize MP4 video recording: ") + m_message;
    case Case::alreadyRecording:
        return QStringLiteral("A camera recording session is already in progress.");
    case Case::notRecording:
        return QStringLiteral("No active camera recording session to stop.");
    case Case::invalidDimensions:
        return QStringLiteral("Video frame dimensions are invalid for H.264 encoding.");
    case Case::noFramesCaptured:
        return QStringLiteral("No camera frames were captured before stopping the recording.");
    }
    return {};
}
