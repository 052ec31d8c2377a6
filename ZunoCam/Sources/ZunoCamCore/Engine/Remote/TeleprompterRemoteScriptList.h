#pragma once

#include "TeleprompterRemoteScriptSummary.h"
#include "TeleprompterScript.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <vector>

// The remote page's script list, kept between changes of the scripts: update() counts the words of a
// script only when its body is new to it (a body shared with the one counted before, or equal to it,
// is not counted again), and the list it builds is shared by every state made until the next update,
// so a change of the pace or of the scroll costs no script at all.
//
// Owned by one thread (the studio's main thread); not thread-safe. The summaries it hands out are
// implicitly shared values, safe to pass to other threads.
class TeleprompterRemoteScriptList {
public:
    // Makes the list for `scripts`, in their order.
    void update(const std::vector<TeleprompterScript> &scripts);

    // The summaries of the scripts of the last update, in their order.
    const QList<TeleprompterRemoteScriptSummary> &summaries() const { return m_summaries; }
    // The word count of the script at `index` of the last update; 0 past its end.
    qint64 wordCount(std::size_t index) const;

private:
    struct Counted {
        QString idText; // the id as the remote writes it
        QString body; // the body counted, kept shared so an unchanged body is known at once
        qint64 words = 0;
    };

    const Counted &counted(const TeleprompterScript &script);

    QHash<QUuid, Counted> m_counted;
    QList<TeleprompterRemoteScriptSummary> m_summaries;
};
