/*
 * Checks a request body or query against the budget's caps in a single scan each, without decoding
 * anything: bodyKind decides how a body is read, and bodyFieldsFit counts its fields for that
 * kind. Both counters stop one past the limit, so a caller's "<= limit" test fails without
 * scanning the rest.
 */
#include "TeleprompterRemoteRequestBudget.h"

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QByteArrayView TeleprompterRemoteRequestBudget::withoutByteOrderMark(QByteArrayView body)
{
    return body.startsWith("\xEF\xBB\xBF") ? body.sliced(3) : body;
}

TeleprompterRemoteRequestBudget::BodyKind TeleprompterRemoteRequestBudget::bodyKind(QByteArrayView body)
{
    body = withoutByteOrderMark(body);
    qsizetype at = 0;
    while (at < body.size() && isWhite(body[at]))
        ++at;
    if (at == body.size())
        return BodyKind::empty;
    if (body[at] == '{' || body[at] == '[')
        return BodyKind::json;
    // For example, "  [1]" is JSON, "text=hi" is a form and "hello" is text.
    return body.contains('=') ? BodyKind::form : BodyKind::text;
}

int TeleprompterRemoteRequestBudget::pairCount(QByteArrayView text, int limit)
{
    int count = 0;
    bool inPiece = false;
    for (const char c : text) {
        if (c == '&') {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            if (++count > limit)
                break;
        }
    }
    return count;
}

int TeleprompterRemoteRequestBudget::jsonKeyCount(QByteArrayView json, int limit)
{
    int count = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size() && count <= limit; ++i) {
        const char c = json[i];
        if (inString) {
            // Skipping the escaped byte keeps \" from ending the string, so a ":" inside a string
            // is never counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':') {
            ++count;
        }
    }
    return count;
}

bool TeleprompterRemoteRequestBudget::bodyFieldsFit(QByteArrayView body)
{
    switch (bodyKind(body)) {
    case BodyKind::json:
        return jsonKeyCount(body, maxBodyFields) <= maxBodyFields;
    case BodyKind::form:
        return pairCount(body, maxBodyFields) <= maxBodyFields;
    case BodyKind::empty:
    case BodyKind::text:
        return true;
    }
    // Reached only by a value outside the four enumerators.
    return true;
}
