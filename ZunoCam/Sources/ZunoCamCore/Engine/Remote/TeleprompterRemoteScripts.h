#pragma once

#include "TeleprompterRemoteScriptSummary.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <memory>
#include <optional>

// The script list a remote state carries: an immutable value whose copies share one list, and with it
// the list's JSON, encoded at most once, by the first answer that needs it, whichever thread that is.
// Every later answer (the phone's poll, each command's acknowledgement) splices those bytes in, so a
// change of the pace or of the scroll encodes no script at all. Thread-safe: copies may be read and
// encoded on any thread while another makes new lists.
class TeleprompterRemoteScripts {
public:
    using const_iterator = QList<TeleprompterRemoteScriptSummary>::const_iterator;
    using iterator = const_iterator;
    using value_type = TeleprompterRemoteScriptSummary;

    // The empty list, shared by every state made without scripts.
    TeleprompterRemoteScripts();
    // A new list: its copies share it, a list made again from the same summaries does not (hence
    // explicit: a state made from a list it was handed shares it, never copies it unawares).
    explicit TeleprompterRemoteScripts(QList<TeleprompterRemoteScriptSummary> summaries);
    TeleprompterRemoteScripts(std::initializer_list<TeleprompterRemoteScriptSummary> summaries);
    // Copies only: a moved-from list would share nothing, and a state read after a move must still
    // hold its (empty or old) list. A copy costs a reference count.
    TeleprompterRemoteScripts(const TeleprompterRemoteScripts &) = default;
    TeleprompterRemoteScripts &operator=(const TeleprompterRemoteScripts &) = default;

    const QList<TeleprompterRemoteScriptSummary> &summaries() const;
    operator const QList<TeleprompterRemoteScriptSummary> &() const { return summaries(); }
    qsizetype size() const { return summaries().size(); }
    bool isEmpty() const { return summaries().isEmpty(); }
    const TeleprompterRemoteScriptSummary &operator[](qsizetype index) const { return summaries()[index]; }
    const_iterator begin() const { return summaries().begin(); }
    const_iterator end() const { return summaries().end(); }

    // The list as compact JSON with sorted keys, the bytes nlohmann's dump gives it; none when it
    // cannot be written as JSON. Encoded once per list; copies hand out the same bytes.
    const std::optional<QByteArray> &json() const;

    friend bool operator==(const TeleprompterRemoteScripts &, const TeleprompterRemoteScripts &);
    friend bool operator==(const TeleprompterRemoteScripts &, const QList<TeleprompterRemoteScriptSummary> &);

private:
    struct Shared;
    std::shared_ptr<const Shared> m_shared;
};
