#pragma once

#include "TeleprompterHTTPRequest.h"

#include <iosfwd>
#include <optional>

// A request's header block as read once, when its end arrives: the request without its body, or why
// it is refused. The body length it announces and the request come from this one reading.
struct TeleprompterHTTPHead {
    // Whether a request is read, or the cap or rule it breaks (TeleprompterRemoteRequestBudget); each
    // refusal has one answer (TeleprompterRemoteProtocol::makeRefusalResponse). The head gives all but
    // tooManyBodyFields, which only the body can.
    enum class Verdict {
        request,
        malformed,
        tooManyHeaderLines,
        tooManyQueryPairs,
        tooLarge,
        tooManyBodyFields
    };

    Verdict verdict = Verdict::malformed;
    TeleprompterHTTPRequest request; // with Verdict::request; its body stays empty
    std::optional<qint64> contentLength; // a Content-Length that reads as a decimal integer

    // The body length to wait for: a positive Content-Length of a readable request, else 0 (a refused
    // head is answered at once).
    qint64 announcedBodyLength() const
    {
        return verdict == Verdict::request && contentLength && *contentLength > 0 ? *contentLength : 0;
    }

    // The enumerator's name, for test failures and logs.
    friend std::ostream &operator<<(std::ostream &out, Verdict verdict);
    friend bool operator==(const TeleprompterHTTPHead &, const TeleprompterHTTPHead &) = default;
};
