#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

struct stat;

// The files the sweeps of one process have told of leaving as they are, each in the state it was seen
// in (inode, size, modification and change times): a file left alone is told of once, and again only
// once it changed. The last kRemembered are remembered. Thread-safe: sweeps run on workers.
class CameraRefusedFiles {
public:
    static constexpr std::size_t kRemembered = 1024;

    // True the first time `name` is told of in the state `seen`, which is remembered from then on.
    bool firstTelling(const QString &name, const struct stat &seen);

private:
    struct Told {
        QString name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified[2] = {};
        std::int64_t changed[2] = {};
        bool operator==(const Told &other) const;
    };

    std::mutex m_lock;
    std::deque<Told> m_told; // oldest first
};
