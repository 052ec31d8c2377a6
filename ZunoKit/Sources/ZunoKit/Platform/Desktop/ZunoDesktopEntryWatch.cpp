/*
 * Turns a started detached process into a desktop-entry watch. Each wait() call gives the process
 * up to the timeout to end. The first settled state is kept, and later calls return it without
 * touching the process. While the process still runs and is still watched, the state stays
 * starting.
 */
#include "ZunoDesktopEntryWatch.h"

#include "ZunoDetachedProcess.h"

namespace {

class ProgramWatch final : public ZunoDesktopEntryWatch {
public:
    explicit ProgramWatch(std::unique_ptr<ZunoDetachedProcess> process)
        : m_process(std::move(process))
    {
    }

    State wait(int timeoutMs) override
    {
        if (m_state != State::starting)
            return m_state;
        if (const std::optional<QString> end = m_process->waitForEnd(timeoutMs)) {
            // A clean exit becomes handedOn, with the program's name as seen(). Any other end
            // becomes failed, with the text waitForEnd returned.
            m_state = m_process->exitedWell() ? State::handedOn : State::failed;
            m_seen = m_process->exitedWell() ? m_process->program() : *end;
        } else if (!m_process->isWatched()) {
            // It ran; with its watcher gone nothing more can be seen of it, and waiting would only
            // spin.
            m_state = State::up;
        }
        return m_state;
    }

    QString seen() const override { return m_seen; }

private:
    std::unique_ptr<ZunoDetachedProcess> m_process;
    State m_state = State::starting;
    QString m_seen;
};

} // namespace

std::unique_ptr<ZunoDesktopEntryWatch> ZunoDesktopEntryWatch::program(
    std::unique_ptr<ZunoDetachedProcess> process)
{
    return std::make_unique<ProgramWatch>(std::move(process));
}
