/*
 * Turns recorder errors and results into sentences for the user, in English or Turkish according
 * to the ZunoLanguage each function is given, through zunoText. systemReason maps common errno
 * values to short phrases and falls back to the system's own words. folderNotCreated and
 * recordingFailed reuse it, so a disk failure reads the same wherever it shows up. recordingSaved
 * puts the saved-file sentence after the reason a recording ended, when it ended for a reason
 * other than the user's request.
 */
#include "CamStudioRecorderFailureText.h"

#include "CameraRecorderError.h"
#include "CameraRecordingResult.h"
#include "ZunoText.h"

#include <QFileInfo>

#include <cerrno>

namespace CamStudioRecorderFailureText {

QString systemReason(int systemError, ZunoLanguage language)
{
    const auto text = [language](const char *en, const char *tr) {
        return zunoText(QString::fromUtf8(en), QString::fromUtf8(tr), language);
    };
    // Some errno values share a phrase: a quota hit (EDQUOT) reads as a full disk, and ENOTDIR or
    // EEXIST both read as a file in the way.
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return text("the disk is full", "disk dolu");
    case EFBIG:
        return text("the file reached the largest size allowed", "dosya izin verilen en büyük boyuta ulaştı");
    case EACCES:
    case EPERM:
        return text("permission was denied", "izin verilmedi");
    case EROFS:
        return text("the disk is read-only", "disk salt okunur");
    case ENOTDIR:
    case EEXIST:
        return text("a file is in the way", "yolda aynı adlı bir dosya var");
    case EIO:
        return text("the disk reported an error", "disk bir hata bildirdi");
    default:
        // The system's own words, in the view's language rather than the process's.
        return zunoText(ZunoWords::systemError(systemError), language);
    }
}

QString folderNotCreated(const QString &folder, const std::error_code &error, ZunoLanguage language)
{
    // Only generic and system categories carry errno numbers, so only those go through
    // systemReason; a code from any other category would be misread as an errno value, and its own
    // message is used instead.
    const QString reason
        = error.category() == std::generic_category() || error.category() == std::system_category()
        ? systemReason(error.value(), language)
        : QString::fromStdString(error.message());
    return zunoText(QStringLiteral("Could not create the recordings folder %1: %2."),
        QStringLiteral("Kayıt klasörü oluşturulamadı (%1): %2."), language)
        .arg(folder, reason);
}

QString recordingFailed(const CameraRecorderError &error, ZunoLanguage language)
{
    // A recording stopped before its file was ready gets its own sentence; noFramesCaptured
    // without that flag falls to the error's own description below.
    if (error.errorCase() == CameraRecorderError::Case::noFramesCaptured && error.stoppedWhileSettingUp())
        return zunoText(
            QStringLiteral("The recording was stopped while its file was still being made. Nothing "
                           "was recorded."),
            QStringLiteral("Kayıt, dosyası henüz hazırlanırken durduruldu. Hiçbir şey kaydedilmedi."),
            language);
    // Only writerFailed is rebuilt here: its reason prefers the errno phrase, and otherwise the
    // writer's English message, with a generic Turkish sentence in its place.
    if (error.errorCase() != CameraRecorderError::Case::writerFailed)
        return error.description(language);
    // The writer's own message is an encoder's or muxer's words, English only.
    const QString reason = error.systemError() != 0
        ? systemReason(error.systemError(), language)
        : zunoText(error.message(), QStringLiteral("video kodlayıcısı ya da MP4 dosyası bir hata bildirdi"),
            language);
    // Only the file name is shown, without its folder; an empty keptFile gives an empty name and
    // the "nothing was recorded" sentence.
    const QString file = QFileInfo(error.keptFile()).fileName();
    if (file.isEmpty())
        return zunoText(QStringLiteral("The recording failed: %1. Nothing was recorded."),
            QStringLiteral("Kayıt başarısız oldu: %1. Hiçbir şey kaydedilmedi."), language)
            .arg(reason);
    // A kept file without its index is named, but with a warning that it may not play.
    if (!error.indexWritten())
        return zunoText(QStringLiteral("The recording failed: %1. What was recorded until then is kept in "
                                       "%2, but the file may not play."),
            QStringLiteral("Kayıt başarısız oldu: %1. O ana kadar kaydedilenler %2 dosyasında saklandı, "
                           "ancak dosya oynatılamayabilir."),
            language)
            .arg(reason, file);
    // The index was written, so the partial file is named with no playback warning.
    return zunoText(QStringLiteral("The recording failed: %1. What was recorded until then is kept in %2."),
        QStringLiteral("Kayıt başarısız oldu: %1. O ana kadar kaydedilenler %2 dosyasında saklandı."),
        language)
        .arg(reason, file);
}

QString recordingSaved(const CameraRecordingResult &result, ZunoLanguage language)
{
    const QString saved
        = zunoText(QStringLiteral("Saved MP4: %1"), QStringLiteral("Video kaydedildi: %1"), language)
              .arg(QFileInfo(result.url).fileName());
    // Each early ending puts its reason before the saved sentence; for example, diskNearlyFull
    // with clip.mp4 gives "The recording was stopped because the disk is nearly full. Saved MP4:
    // clip.mp4".
    switch (result.ending) {
    case CameraRecordingResult::Ending::requested:
        return saved;
    case CameraRecordingResult::Ending::diskNearlyFull:
        return zunoText(QStringLiteral("The recording was stopped because the disk is nearly full. %1"),
            QStringLiteral("Disk neredeyse dolu olduğu için kayıt durduruldu. %1"), language)
            .arg(saved);
    case CameraRecordingResult::Ending::fileSizeLimit:
        return zunoText(
            QStringLiteral("The recording was stopped because the file reached its size limit. %1"),
            QStringLiteral("Dosya boyut sınırına ulaştığı için kayıt durduruldu. %1"), language)
            .arg(saved);
    case CameraRecordingResult::Ending::fileNotReady:
        return zunoText(QStringLiteral("The recording was stopped because the recordings folder took too long "
                                       "to make its file. %1"),
            QStringLiteral("Kayıt klasörü dosyayı çok geç oluşturduğu için kayıt durduruldu. %1"), language)
            .arg(saved);
    }
    // Reached only for an ending value outside the listed cases, which then reads as a plain save.
    return saved;
}

} // namespace CamStudioRecorderFailureText
