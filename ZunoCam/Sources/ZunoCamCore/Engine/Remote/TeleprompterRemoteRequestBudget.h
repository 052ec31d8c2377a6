#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What one request of the LAN remote may hold, and the counts that check it before anything is parsed.
// Every part a peer controls passes here once: the bytes in all, the header lines, the query's pairs,
// the body's bytes and its fields (form pairs or JSON keys). The caps sit far above what the remote's
// page or a script sends (a command is a few dozen bytes of two or three fields) and low enough that a
// request at every cap costs about what a plain one does. Pure functions, callable from any thread.
namespace TeleprompterRemoteRequestBudget {

// The largest request accepted, by the parser and by the server's receive loop.
inline constexpr qsizetype maxRequestBytes = 65536;
// Header lines after the request line. Browsers send about twenty; more is answered 431 after reading
// this many, so that a head of thousands of lines costs no more than one of a hundred.
inline constexpr int maxHeaderLines = 100;
// "&"-separated pairs of the query string; more is answered 414 without decoding one of them.
inline constexpr int maxQueryPairs = 32;
// A body's bytes, announced or sent; more is answered 413 without waiting for the rest.
inline constexpr qsizetype maxBodyBytes = 8192;
// A body's fields: the pairs of a form, or the keys of a JSON text at any depth; more is answered 413.
inline constexpr int maxBodyFields = 32;

// How a body is read, decided once from its shape: JSON when its first byte after a UTF-8 byte-order
// mark and white space opens an object or an array (and then never as a form or as text, should it
// fail), a form when it holds "=", else text.
enum class BodyKind { empty, json, form, text };
BodyKind bodyKind(QByteArrayView body);
// The body without the UTF-8 byte-order mark it may start with (some editors and scripts send one).
QByteArrayView withoutByteOrderMark(QByteArrayView body);

// The non-empty "&"-separated pieces of `text`, counted up to `limit + 1`.
int pairCount(QByteArrayView text, int limit);
// The keys of a JSON text at any depth (each ":" outside a string), counted up to `limit + 1`.
int jsonKeyCount(QByteArrayView json, int limit);
// Whether a body's fields, as its kind reads them, stay within maxBodyFields.
bool bodyFieldsFit(QByteArrayView body);

} // namespace TeleprompterRemoteRequestBudget
