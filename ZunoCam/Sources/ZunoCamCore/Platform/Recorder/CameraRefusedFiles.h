#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

struct stat;

// The files the sweeps have told of leaving as they are, each in the state it was seen in (path,
// device, inode, size, modification and change times): a file left alone is told of once, and again
// only once it changed. The last kRemembered are remembered, in a state file too when given one, so
// that a file is not told of again at every start of the studio. Thread-safe: sweeps run on workers.
class CameraRefusedFiles {
public:
    static constexpr std::size_t kRemembered = 1024;

    // Remembered in this process only.
    CameraRefusedFiles() = default;
    // Remembered in `stateFile` as well: read at the first telling, written (whole, by a rename) at
    // each new one, with what other processes wrote there meanwhile.
    explicit CameraRefusedFiles(QString stateFile);

    // The recorder's state file, in the user's cache folder (read now).
    static QString defaultStateFile();

    // True the first time `name` is told of in the state `seen`, which is remembered from then on.
    // `failure`: why the state file could not be read or written, once for each reason in a row;
    // empty otherwise (what is told is still remembered in this process).
    bool firstTelling(const QString &name, const struct stat &seen, QString *failure = nullptr);

private:
    struct Told {
        QString name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified[2] = {};
        std::int64_t changed[2] = {};
        bool operator==(const Told &other) const;
        QByteArray line() const;
        static std::optional<Told> fromLine(const QByteArray &line);
    };

    // What the state file holds, oldest first; none when it is missing, or unreadable (`why` then says
    // why).
    std::optional<std::deque<Told>> readState(QString *why) const;
    // Those of `others` that are not remembered yet join the remembered, as older.
    void mergeLocked(const std::deque<Told> &others);
    void report(const QString &why, QString *failure);

    const QString m_stateFile;
    // Reading and writing the state file, one telling at a time.
    std::mutex m_fileLock;
    bool m_loaded = false;
    // The state file as this process wrote it last (device, inode, size, modification time).
    std::array<std::int64_t, 5> m_written {};
    QString m_lastFailure;

    std::mutex m_lock;
    std::deque<Told> m_told; // oldest first
};
