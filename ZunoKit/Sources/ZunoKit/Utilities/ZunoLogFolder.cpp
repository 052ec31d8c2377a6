/*
 * Folds repeated log lines into counts before they reach an application logger. Each log call
 * works under the mutex on the current window's state. It closes the window if its time is up,
 * then either writes a new message at once, counts a repeat, or counts a line past the limit.
 * Count lines come from closeWindow, which is reached through a later log, flush, finish or the
 * destructor. Lines are collected under the lock and written after it is released.
 */
#include "ZunoLogFolder.h"

#include "ZunoAppLogger.h"

#include <algorithm>

namespace {

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

// Raising the window to 1 ms and the limit to 1 keeps windows finite and lets at least one message
// through.
ZunoLogFolder::ZunoLogFolder(std::shared_ptr<ZunoAppLogger> logger, QString category,
    std::chrono::milliseconds window, int maxMessages, FlushScheduler scheduler, Clock clock)
    : m_logger(std::move(logger))
    , m_category(std::move(category))
    , m_window(std::max(window, std::chrono::milliseconds(1)))
    , m_maxMessages(static_cast<std::size_t>(std::max(maxMessages, 1)))
    , m_scheduler(std::move(scheduler))
    , m_clock(clock ? std::move(clock) : Clock(steadyNow))
{
}

ZunoLogFolder::~ZunoLogFolder()
{
    finish();
}

void ZunoLogFolder::log(ZunoLogLevel level, const QString &message)
{
    std::vector<Line> out;
    std::optional<std::chrono::milliseconds> flushAfter;
    {
        std::lock_guard lock(m_mutex);
        // A window that has run its time is closed first, so its counts come before this line. For
        // example, with a 1000 ms window started at 0, a line at 1500 writes the counts and opens
        // a new window at 1500.
        const std::chrono::milliseconds now = m_clock();
        if (m_windowStart && now - *m_windowStart >= m_window)
            closeWindow(out);
        if (!m_windowStart)
            m_windowStart = now;
        // This is a linear scan over the window's distinct messages. Level and text must both
        // match.
        const auto seen = std::ranges::find_if(
            m_messages, [&](const Message &m) { return m.level == level && m.text == message; });
        bool held = true;
        if (seen != m_messages.end()) {
            ++seen->repeats;
        } else if (m_messages.size() < m_maxMessages) {
            m_messages.push_back({ level, message });
            out.push_back({ level, message });
            held = false;
        } else {
            ++m_leftOut;
            m_leftOutLevel = std::max(m_leftOutLevel, level);
        }
        // std::exchange asks the scheduler at most once per window, for the time left. With a
        // window starting at 0 and lasting 1000 ms, a line held at 300 ms schedules a flush after
        // 700 ms.
        if (held && m_scheduler && !std::exchange(m_flushAsked, true))
            flushAfter = *m_windowStart + m_window - now;
    }
    write(out);
    if (flushAfter)
        m_scheduler(*flushAfter);
}

void ZunoLogFolder::flush()
{
    std::vector<Line> out;
    {
        std::lock_guard lock(m_mutex);
        // An early scheduled call finds the window still open and writes nothing.
        if (m_windowStart && m_clock() - *m_windowStart >= m_window)
            closeWindow(out);
    }
    write(out);
}

void ZunoLogFolder::finish()
{
    std::vector<Line> out;
    {
        std::lock_guard lock(m_mutex);
        closeWindow(out);
    }
    write(out);
}

void ZunoLogFolder::closeWindow(std::vector<Line> &out)
{
    for (const Message &message : m_messages) {
        // repeats counts only the copies after the first, so a message seen once adds no line.
        if (message.repeats == 1)
            out.push_back({ message.level, message.text + QStringLiteral(" (repeated once more)") });
        else if (message.repeats > 1)
            out.push_back({ message.level,
                QStringLiteral("%1 (repeated %2 more times)")
                    .arg(message.text, QString::number(message.repeats)) });
    }
    if (m_leftOut > 0)
        out.push_back({ m_leftOutLevel,
            QStringLiteral("%1 more lines left out: more than %2 different messages within %3 s.")
                .arg(m_leftOut)
                .arg(m_maxMessages)
                .arg(std::chrono::duration<double>(m_window).count()) });
    m_windowStart.reset();
    m_messages.clear();
    m_leftOut = 0;
    m_leftOutLevel = ZunoLogLevel::debug;
    // Clearing this lets the next window ask the scheduler again.
    m_flushAsked = false;
}

void ZunoLogFolder::write(const std::vector<Line> &lines) const
{
    if (!m_logger)
        return;
    for (const Line &line : lines)
        m_logger->log(line.level, m_category, line.message);
}
