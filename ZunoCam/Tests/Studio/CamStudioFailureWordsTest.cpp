// What the studio says of a failure made below it (the recorder, the remote's listener, the document's
// file and lock), in Turkish: every clause Turkish, none of the English left, the system's words included.
#include "CamScriptStore.h"
#include "CamStudioRecorderFailureText.h"
#include "CameraRecorderError.h"
#include "TeleprompterRemoteServer.h"
#include "ZunoReadOnlyFolder.h"
#include "ZunoText.h"
#include "ZunoWords.h"
#include "ZunoWordsIn.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Words of the English texts of these failures that no Turkish one has.
const QStringList kEnglishWords { "failed", "could", "not", "the", "recording", "writer", "encoding",
    "invalid", "data", "address", "already", "use", "server", "remote", "file", "lock", "temporary",
    "creating", "operation", "permitted", "permission", "denied", "read", "only", "system", "nothing", "was",
    "recorded" };

QStringList englishIn(const QString &text, const QStringList &paths = {})
{
    return zunoWordsIn(text, kEnglishWords, paths);
}

} // namespace

TEST(CamStudioFailureWords, RecorderAndRemoteFailuresAreWhollyTurkish)
{
    struct Case {
        const char *name;
        std::function<QString(ZunoLanguage)> said;
    };
    const auto recording = [](CameraRecorderError error) {
        return [error](ZunoLanguage language) {
            return CamStudioRecorderFailureText::recordingFailed(error, language);
        };
    };
    const Case cases[] {
        { "the writer could not be set up",
            recording(CameraRecorderError::writerSetupFailed(
                QStringLiteral("MP4 writer rejected H.264 video input (Invalid argument)."))) },
        { "the encoder failed",
            recording(CameraRecorderError::writerFailed(
                QStringLiteral("H.264 encoding failed: Invalid data found"))) },
        { "an unusual system error",
            recording(CameraRecorderError::writerFailed(
                QStringLiteral("Could not write to the MP4 file: Stale file handle"), ESTALE,
                QStringLiteral("/r/a.mp4"), true)) },
        { "already recording", recording(CameraRecorderError::alreadyRecording()) },
        { "no frame", recording(CameraRecorderError::noFramesCaptured()) },
        { "the remote's port taken",
            [](ZunoLanguage language) {
                return TeleprompterRemoteServerError::listenerSetupFailed(
                    QStringLiteral("Address already in use"), EADDRINUSE)
                    .description(language);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString english = c.said(ZunoLanguage::en);
        const QString turkish = c.said(ZunoLanguage::tr);
        EXPECT_FALSE(englishIn(english).isEmpty()) << english.toStdString();
        EXPECT_EQ(englishIn(turkish), QStringList())
            << "Turkish: " << turkish.toStdString() << "\nEnglish: " << english.toStdString();
    }
}

// A document save the folder refuses says why in the studio's language, down to the system's words.
TEST(CamStudioFailureWords, ADocumentSaveTheFolderRefusesSaysWhyInTheLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CamScriptStore store(dir.path());
    ASSERT_TRUE(store.save(CamPersistedPayload()));
    const ZunoReadOnlyFolder frozen(dir.path());
    ASSERT_TRUE(frozen.holds()) << frozen.failure().toStdString();
    store.setMessageHandler([](CamScriptStore::MessageLevel, const QString &) {});
    CamPersistedPayload changed;
    changed.teleprompter.fontSize += 2;
    const CamScriptStore::SaveResult result = store.save(changed);
    ASSERT_FALSE(result);
    const QString turkish = zunoText(result.why, ZunoLanguage::tr);
    const QString english = zunoText(result.why, ZunoLanguage::en);
    // The folder is immutable (root) or mode 0500 (anyone else): either way the system's words are Turkish.
    EXPECT_TRUE(turkish.contains(QStringLiteral("geçici dosya oluşturulamadı: İşleme izin verilmiyor"))
        || turkish.contains(QStringLiteral("geçici dosya oluşturulamadı: Erişim reddedildi")))
        << turkish.toStdString();
    EXPECT_EQ(englishIn(turkish, { dir.path() }), QStringList()) << turkish.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("creating a temporary file failed: ")))
        << english.toStdString();
}
