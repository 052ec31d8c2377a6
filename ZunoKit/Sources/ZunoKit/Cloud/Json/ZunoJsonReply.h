#pragma once

#include "ZunoBoundedJson.h"
#include "ZunoHttpRequest.h"
#include "ZunoHttpResponse.h"
#include "ZunoLanguage.h"

#include <QByteArrayView>
#include <QString>

#include <stop_token>

class ZunoHttpSession;

// The one way the cloud clients turn what comes back into a JSON value: read whole by the bounded reader
// within the call's own cap, or refused with the reader's reason. A refusal is never a value: callers
// branch on the reading, and tell it in `refusalWords`, so a refused body cannot pass for `{}`.
namespace ZunoJsonReply {

struct Answer {
    ZunoHttpResponse response;
    // The body read within the request's `maxBodyBytes`. A body the transport stopped at that cap is
    // refused as too large here, like one the reader refuses (the response is then empty).
    ZunoBoundedJson::Reading reading;
    // Only white space came: nothing to read, and nothing refused (the reading itself is refused, so
    // it never holds a value).
    bool blank = false;

    bool refused() const { return !blank && !reading; }
    // The transport stopped the body at its cap: refused, and no status came with it.
    bool stoppedAtCap() const { return refused() && response.statusCode == 0; }
};

// Sends `request`; every transport failure but a body over its cap throws `ZunoHttpError` unchanged.
Answer send(ZunoHttpSession &session, const ZunoHttpRequest &request, std::stop_token stop = {});

// Whether `bytes` hold only JSON white space (or nothing).
bool isBlank(QByteArrayView bytes);

// "the JSON nests deeper than 128 levels": how every refusal is told, after the door's own lead.
QString refusalWords(const ZunoBoundedJson::Reading &reading);
// The same words in `language` ("JSON 128 düzeyden derin iç içe geçiyor"), for a text the user reads.
QString refusalWords(const ZunoBoundedJson::Reading &reading, ZunoLanguage language);

} // namespace ZunoJsonReply
