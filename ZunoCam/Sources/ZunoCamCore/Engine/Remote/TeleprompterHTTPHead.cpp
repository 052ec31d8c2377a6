/*
 * Writes a Verdict to a stream as its enumerator's name, so test failures and logs read as words.
 * A value that is not one of the enumerators prints as "Verdict(n)", with its integer.
 */
#include "TeleprompterHTTPHead.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, TeleprompterHTTPHead::Verdict verdict)
{
    using Verdict = TeleprompterHTTPHead::Verdict;
    switch (verdict) {
    case Verdict::request:
        return out << "request";
    case Verdict::malformed:
        return out << "malformed";
    case Verdict::tooManyHeaderLines:
        return out << "tooManyHeaderLines";
    case Verdict::tooManyQueryPairs:
        return out << "tooManyQueryPairs";
    case Verdict::tooLarge:
        return out << "tooLarge";
    case Verdict::tooManyBodyFields:
        return out << "tooManyBodyFields";
    }
    // Reached only by a value outside the enumerators; it still prints something readable.
    return out << "Verdict(" << static_cast<int>(verdict) << ')';
}
