#pragma once

#include "TeleprompterRemoteServer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Commands the owner keeps unanswered until the test answers them (with `answer`), each awaiting the
// studio meanwhile. Thread-safe: the server calls the handler on its own thread.
class HeldCommands {
public:
    explicit HeldCommands(TeleprompterRemoteState answer)
        : m_answer(std::move(answer))
    {
    }

    // `first`, when set, runs on the server's thread before the first command is kept.
    TeleprompterRemoteServer::CommandHandler handler(std::function<void()> first = {})
    {
        return [this, first](const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply done) {
            if (first && m_seen++ == 0)
                first();
            std::lock_guard lock(m_mutex);
            m_replies.push_back(std::move(done));
        };
    }
    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_replies.size();
    }
    // Answers every command kept.
    void answerAll()
    {
        std::lock_guard lock(m_mutex);
        for (TeleprompterRemoteCommandReply &reply : m_replies)
            reply(m_answer);
    }

private:
    const TeleprompterRemoteState m_answer;
    mutable std::mutex m_mutex;
    std::atomic<int> m_seen { 0 };
    std::vector<TeleprompterRemoteCommandReply> m_replies;
};
