#pragma once

#include "TeleprompterRemoteScripts.h"
#include "TeleprompterScript.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <vector>

// The remote page's script list, kept between changes of the scripts: update() counts the words of a
// script only when its body is new to it (a body shared with the one counted before, or equal to it,
// is not counted again), and the list it hands out is shared by every state made from it, its encoded
// bytes included, until an update changes what the page shows (an edit that leaves every id, title
// and word count as they were keeps it), so a change of the pace or of the scroll encodes no script.
//
// Owned by one thread (the studio's main thread); not thread-safe. The list it hands out is an
// immutable shared value, safe to pass to other threads.
class TeleprompterRemoteScriptList {
public:
    // Makes the list for `scripts`, in their order.
    void update(const std::vector<TeleprompterScript> &scripts);

    // The summaries of the scripts of the last update, in their order.
    const TeleprompterRemoteScripts &scripts() const { return m_scripts; }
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
    TeleprompterRemoteScripts m_scripts;
};
