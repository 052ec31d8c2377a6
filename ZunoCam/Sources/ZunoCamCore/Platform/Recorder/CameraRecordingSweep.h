#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class ZunoAppLogger;

// Gives back the room that recordings a killed studio left in a folder still hold beyond their ends
// (a sink holds room ahead of what it writes; a process killed while recording never gives it back).
// Only files of the recorder's names are looked at, and each is opened read-only first and proven a
// recording nobody writes before it is opened for writing; any other file is left byte for byte.
class CameraRecordingSweep {
public:
    // Every file of `folder` named as the recorder names its recordings; logs each one given back, and
    // in one line each one that holds room but is not laid out as a recording (left as it is): once
    // per file and state, however many sweeps and starts find it so (CameraRefusedFiles, kept in
    // the user's cache folder).
    static void giveBackRoomIn(const QString &folder, ZunoAppLogger &logger);

    // What the sweep did with one file.
    struct Outcome {
        std::uint64_t givenBack = 0; // bytes
        // A file of this user's that nobody writes and that holds room beyond its end, but whose bytes
        // are not laid out as a sink leaves them: refused, left byte for byte.
        bool refused = false;
    };

    // For a file a sink wrote and no sink writes now (a recording whose process was killed): gives back
    // the room it still holds beyond its end, leaving its size, content and times as they are. The
    // file is first opened read-only and proven one: a regular file of this user under no other name
    // (a hard link to it is never touched), locked by nobody, holding room beyond its end, and laid
    // out exactly as a sink writes it (CameraRecordingLayout; the sink writes its start before it
    // holds any room, so an empty file is never one). Only then is it opened for writing, and only
    // when its name still leads to the file read. Any other file is never opened for writing. The
    // bytes given back. `beforeReopening` (tests) runs between the proof and the reopening.
    static std::uint64_t giveBackHeldRoom(
        const QByteArray &fileName, const std::function<void()> &beforeReopening = {});
    // As giveBackHeldRoom, and whether the file was refused.
    static Outcome sweep(const QByteArray &fileName, const std::function<void()> &beforeReopening = {});

    // Whether `fileName` (no folder) is one CameraVideoRecorder gives a recording.
    static bool isRecordingName(const QString &fileName);
};
