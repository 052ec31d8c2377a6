#pragma once

#include "ZunoLogLevel.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ZunoAppLogger;

// Keeps a flood of alike lines from pushing everything else out of the rotating log. Time runs in
// windows: within one, each distinct message is written the first time, up to `maxMessages` of them,
// and its repeats are only counted; when the window closes, each count is written as one line
// ("<message> (repeated N more times)") and the lines of messages past the first `maxMessages` as one
// line more. A flood thus costs the log at most 2 × maxMessages + 1 lines a window however fast it
// comes, while a line that comes alone is written at once, as it is. Messages are compared in a list:
// keep `maxMessages` small. Thread-safe; writes outside its lock.
class ZunoLogFolder {
public:
    // Monotonic time since an arbitrary start.
    using Clock = std::function<std::chrono::milliseconds()>;
    // Asked once a window holds counts, outside the lock: call flush() after `delay`, from any thread.
    using FlushScheduler = std::function<void(std::chrono::milliseconds delay)>;

    // A null logger writes nothing. Without a scheduler the counts wait for the first line after their
    // window, for flush() or finish(); without a clock, the steady clock runs the windows.
    ZunoLogFolder(std::shared_ptr<ZunoAppLogger> logger, QString category, std::chrono::milliseconds window,
        int maxMessages, FlushScheduler scheduler = {}, Clock clock = {});
    // Writes the counts still held.
    ~ZunoLogFolder();
    ZunoLogFolder(const ZunoLogFolder &) = delete;
    ZunoLogFolder &operator=(const ZunoLogFolder &) = delete;

    void log(ZunoLogLevel level, const QString &message);
    void info(const QString &message) { log(ZunoLogLevel::info, message); }
    // Writes the counts of a window that has run its time; an open window is left alone.
    void flush();
    // Writes the counts held now and starts afresh (an owner stopping, say).
    void finish();

private:
    struct Line {
        ZunoLogLevel level;
        QString message;
    };
    struct Message {
        ZunoLogLevel level;
        QString text;
        qint64 repeats = 0;
    };

    // Under the lock: the count lines of the window, which ends.
    void closeWindow(std::vector<Line> &out);
    void write(const std::vector<Line> &lines) const;

    const std::shared_ptr<ZunoAppLogger> m_logger;
    const QString m_category;
    const std::chrono::milliseconds m_window;
    const std::size_t m_maxMessages;
    const FlushScheduler m_scheduler;
    const Clock m_clock;
    std::mutex m_mutex;
    std::optional<std::chrono::milliseconds> m_windowStart;
    std::vector<Message> m_messages; // written in this window, in order
    qint64 m_leftOut = 0; // lines of messages past the first `maxMessages`
    ZunoLogLevel m_leftOutLevel = ZunoLogLevel::debug; // the most severe of them
    bool m_flushAsked = false;
};
