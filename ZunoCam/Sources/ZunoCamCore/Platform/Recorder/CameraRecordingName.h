#pragma once

class QRegularExpression;
class QString;

// The names CameraVideoRecorder gives its recordings: "ZunoCam-<date>-<time>.mp4", then "-2" ...
// "-999", then six characters of a random UUID. One owner, so that the recorder's next name and the
// sweep's choice of files never drift apart.
class CameraRecordingName {
public:
    // The first and the numbered names: the stem in capture 1, the number (none for the first) in 2.
    static const QRegularExpression &numbered();
    // The names with a random suffix: the stem in capture 1.
    static const QRegularExpression &random();
    // Whether `fileName` (no folder) has either form.
    static bool matches(const QString &fileName);
};
