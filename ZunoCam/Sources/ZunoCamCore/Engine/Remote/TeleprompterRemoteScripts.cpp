/*
 * Keeps a summary list in an immutable Shared block behind a shared pointer, so copying
 * TeleprompterRemoteScripts costs a reference count and every copy hands out the same JSON bytes.
 * json() encodes each block once under std::call_once, on whichever thread asks first. Equality
 * checks the block pointers before it walks the summaries.
 */
#include "TeleprompterRemoteScripts.h"

#include <nlohmann/json.hpp>

#include <mutex>

struct TeleprompterRemoteScripts::Shared {
    explicit Shared(QList<TeleprompterRemoteScriptSummary> summaries)
        : summaries(std::move(summaries))
    {
    }

    const QList<TeleprompterRemoteScriptSummary> summaries;
    // Built by the first answer that needs it; never changed after.
    mutable std::once_flag encoded;
    mutable std::optional<QByteArray> json;
};

TeleprompterRemoteScripts::TeleprompterRemoteScripts()
{
    // Function-local static: every default-built list shares this one block, so such lists compare
    // equal by pointer and encode their empty array once.
    static const std::shared_ptr<const Shared> empty
        = std::make_shared<const Shared>(QList<TeleprompterRemoteScriptSummary>());
    m_shared = empty;
}

TeleprompterRemoteScripts::TeleprompterRemoteScripts(QList<TeleprompterRemoteScriptSummary> summaries)
    : m_shared(std::make_shared<const Shared>(std::move(summaries)))
{
}

TeleprompterRemoteScripts::TeleprompterRemoteScripts(
    std::initializer_list<TeleprompterRemoteScriptSummary> summaries)
    : TeleprompterRemoteScripts(QList<TeleprompterRemoteScriptSummary>(summaries))
{
}

const QList<TeleprompterRemoteScriptSummary> &TeleprompterRemoteScripts::summaries() const
{
    return m_shared->summaries;
}

const std::optional<QByteArray> &TeleprompterRemoteScripts::json() const
{
    const Shared &shared = *m_shared;
    std::call_once(shared.encoded, [&shared] {
        nlohmann::json list = nlohmann::json::array();
        for (const TeleprompterRemoteScriptSummary &script : shared.summaries)
            list.push_back(script.toJson());
        try {
            shared.json = QByteArray::fromStdString(list.dump());
        } catch (const nlohmann::json::exception &) {
            // dump throws on invalid UTF-8 in an id or title. Storing none still completes the
            // call_once, so a failed list is never re-encoded.
            shared.json = std::nullopt;
        }
    });
    return shared.json;
}

bool operator==(const TeleprompterRemoteScripts &a, const TeleprompterRemoteScripts &b)
{
    // Copies of one list are equal without walking it.
    return a.m_shared == b.m_shared || a.m_shared->summaries == b.m_shared->summaries;
}

bool operator==(const TeleprompterRemoteScripts &a, const QList<TeleprompterRemoteScriptSummary> &b)
{
    return a.m_shared->summaries == b;
}
