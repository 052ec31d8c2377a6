#pragma once

#include "ZunoLanguage.h"

#include <QException>
#include <QString>

#include <string>

// The recorder's failures, each with a fixed description in English (the log's) and in each language.
// A QException, so that it travels through QFuture (and QtConcurrent) with its type intact.
class CameraRecorderError : public QException {
public:
    enum class Case {
        writerSetupFailed,
        writerFailed,
        alreadyRecording,
        notRecording,
        invalidDimensions,
        noFramesCaptured
    };

    // `systemError`: the errno behind it (EROFS, EACCES), 0 when none.
    static CameraRecorderError writerSetupFailed(const QString &message, int systemError = 0);
    // `systemError`: the errno behind it (ENOSPC, EFBIG), 0 when none; `keptFile`: the file that holds
    // what was recorded, left where it is (empty when nothing was recorded); `indexWritten`: that file
    // has an index players can open (its ordinary one, or its whole fragments' own).
    static CameraRecorderError writerFailed(
        const QString &message, int systemError = 0, const QString &keptFile = {}, bool indexWritten = false);
    static CameraRecorderError alreadyRecording();
    static CameraRecorderError notRecording();
    static CameraRecorderError invalidDimensions();
    // `whileSettingUp`: frames did arrive, but the stop came while the file and its encoder were still
    // being set up, so none reached it.
    static CameraRecorderError noFramesCaptured(bool whileSettingUp = false);

    Case errorCase() const { return m_case; }
    // The message carried by writerSetupFailed and writerFailed; empty for the others.
    QString message() const { return m_message; }
    int systemError() const { return m_systemError; }
    QString keptFile() const { return m_keptFile; }
    bool indexWritten() const { return m_indexWritten; }
    bool stoppedWhileSettingUp() const { return m_whileSettingUp; }
    // In English, for the log.
    QString localizedDescription() const;
    // In `language`. The writer's own message (an encoder's or muxer's words, English only) is said
    // in English alone; another language names what reported it instead. An errno is said in each.
    QString description(ZunoLanguage language) const;

    const char *what() const noexcept override { return m_what.c_str(); }
    void raise() const override { throw *this; }
    CameraRecorderError *clone() const override { return new CameraRecorderError(*this); }

    bool operator==(const CameraRecorderError &other) const
    {
        return m_case == other.m_case && m_message == other.m_message && m_systemError == other.m_systemError
            && m_keptFile == other.m_keptFile && m_indexWritten == other.m_indexWritten
            && m_whileSettingUp == other.m_whileSettingUp;
    }

private:
    CameraRecorderError(Case errorCase, const QString &message);
    // The clause `en`/`tr` with the reason in `language`: the errno's words, or the writer's message.
    QString withReason(const QString &en, const QString &tr, ZunoLanguage language) const;

    Case m_case;
    QString m_message;
    int m_systemError = 0;
    QString m_keptFile;
    bool m_indexWritten = false;
    bool m_whileSettingUp = false;
    std::string m_what;
};
