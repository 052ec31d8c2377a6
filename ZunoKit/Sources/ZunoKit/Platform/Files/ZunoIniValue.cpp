/*
 * Converts keys and values of QSettings' ini format to and from the bytes of a line, with no state
 * kept between calls. Keys go through escapedKey and unescapedKey, which map "/" to "\" and other
 * characters outside a small set to "%XX" or "%UXXXX". A value is written by encoded:
 * variantToString makes one string of it, with typed forms such as "@Rect(…)" or a QDataStream
 * inside "@Variant(…)", then appendEscapedString escapes and quotes that string. A value is read
 * by decoded: unescapedStringList splits the text into one string or a list, then stringToVariant
 * or stringListToVariant rebuilds the typed values.
 */
#include "ZunoIniValue.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringList>

namespace {

// Upper-case digits for the "%XX" and "%UXXXX" escapes of keys: a space (0x20) becomes "%20".
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isAsciiLetterOrNumber(char16_t ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9');
}

bool isHexDigit(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

// -1 marks a byte that is not a hex digit, which ends the digit loop of a "\x" escape.
int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// UTF-8 to text, every U+FEFF kept: QString::fromUtf8 drops one that starts its input, and a run of a
// value may start with one the value holds (first, or after an escape such as "\0").
QString fromUtf8KeepingMarks(QByteArrayView bytes)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// A value as the one string QSettings makes of it before escaping.
QString variantToString(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        // Read back as an invalid QVariant by stringToVariant.
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Each byte becomes one character from 0 to 255, so the escaping step sees raw bytes
        // rather than UTF-8.
        return QStringLiteral("@ByteArray(") + QLatin1StringView(bytes) + u')';
    }
    case QMetaType::QString: {
        QString text = value.toString();
        // A leading "@" is doubled so it is not taken for a typed form: "@home" is written
        // "@@home" and read back by the "@@" case in stringToVariant.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + u')';
        if (text.startsWith(u'@'))
            text.prepend(u'@');
        return text;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Numbers and bools become plain text, such as "true" or "3.5", and come back from decoded
        // as strings, because stringToVariant has no number form.
        return value.toString();
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        // Width and height are written, not right and bottom: QRect(1, 2, 30, 40) becomes "@Rect(1
        // 2 30 40)".
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        // Any other type is written as a QDataStream of the QVariant. A QDateTime uses stream
        // version Qt_5_6 and "@DateTime(", everything else Qt_4_0 and "@Variant("; stringToVariant
        // reads each back with the same version.
        const bool dateTime = value.typeId() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1StringView(dateTime ? "@DateTime(" : "@Variant(") + QLatin1StringView(bytes) + u')';
    }
    }
}

void appendEscapedString(const QString &text, QByteArray &out)
{
    // A ";", "," or "=" anywhere in the text makes the value quoted, so the reader does not split
    // or cut it there.
    bool needsQuotes = false;
    // The reader's "\x" and octal escapes take in every digit that follows them, so a hex digit
    // right after such an escape is escaped as well. The flag stays set across that digit, so "\0"
    // followed by "12" is written "\0\x31\x32".
    bool escapeNextIfDigit = false;
    // Those two hold bytes as Latin-1 characters: each above 0x7e is written as \x.
    const bool utf8 = !(
        text.startsWith(QLatin1StringView("@ByteArray(")) || text.startsWith(QLatin1StringView("@Variant(")));
    // The value's first byte in `out`, which may already hold earlier list items; the quotes go
    // around this value alone.
    const qsizetype start = out.size();
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar qch = text.at(index);
        const char16_t ch = qch.unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // A valid surrogate pair is written as one four-byte UTF-8 sequence.
            if (utf8 && qch.isHighSurrogate() && index + 1 < text.size()
                && text.at(index + 1).isLowSurrogate()) {
                out += QStringView(text).sliced(index, 2).toUtf8();
                ++index;
            } else if (ch <= 0x1F || (ch >= 0x7F && !utf8) || qch.isSurrogate()) {
                // A lone surrogate has no UTF-8: escaped, it comes back as it was.
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                // One UTF-16 unit that is not a surrogate, written as UTF-8.
                out += QStringView(&qch, 1).toUtf8();
            } else {
                // Only printable ASCII from 0x20 to 0x7E reaches this branch for a byte form.
                out += char(ch);
            }
        }
    }
    // Quoted also when the value starts or ends with a space, because the reader skips leading
    // spaces and chops trailing ones outside quotes: " a" is written "\" a\"".
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QVariant stringToVariant(const QString &text)
{
    // A typed form needs both the leading "@" and the closing ")". The offsets after each prefix
    // are the prefix lengths: "@ByteArray(" 11, "@String(" 8, "@Variant(" 9 and "@DateTime(" 10.
    if (text.startsWith(u'@')) {
        if (text.endsWith(u')')) {
            if (text.startsWith(QLatin1StringView("@ByteArray(")))
                return QVariant(QStringView(text).sliced(11).chopped(1).toLatin1());
            if (text.startsWith(QLatin1StringView("@String(")))
                return QVariant(QStringView(text).sliced(8).chopped(1).toString());
            if (text.startsWith(QLatin1StringView("@Variant("))
                || text.startsWith(QLatin1StringView("@DateTime("))) {
                const bool dateTime = text.at(1) == u'D';
                QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                QVariant result;
                // When the stream cannot make the value, `result` stays invalid, and decoded then
                // reports no value.
                stream >> result;
                return result;
            }
            // Splits the text between the parentheses at spaces, skipping empty parts; a part that
            // is not a number counts as 0.
            const auto numbers = [&text](qsizetype from) {
                QList<int> values;
                for (const QStringView part :
                    QStringView(text).sliced(from).chopped(1).split(u' ', Qt::SkipEmptyParts))
                    values.append(part.toInt());
                return values;
            };
            if (text.startsWith(QLatin1StringView("@Rect("))) {
                const QList<int> v = numbers(6);
                // A wrong count of numbers falls through, and the text is returned as a plain
                // string.
                if (v.size() == 4)
                    return QRect(v[0], v[1], v[2], v[3]);
            } else if (text.startsWith(QLatin1StringView("@Size("))) {
                const QList<int> v = numbers(6);
                if (v.size() == 2)
                    return QSize(v[0], v[1]);
            } else if (text.startsWith(QLatin1StringView("@Point("))) {
                const QList<int> v = numbers(7);
                if (v.size() == 2)
                    return QPoint(v[0], v[1]);
            } else if (text == QLatin1StringView("@Invalid()")) {
                return QVariant();
            }
        }
        // "@@x" becomes the string "@x". Any other "@" text that matches no form stays as it is,
        // "@" included.
        if (text.startsWith(QLatin1StringView("@@")))
            return QVariant(text.sliced(1));
    }
    return QVariant(text);
}

// A string list's strings start with "@" only when escaped ("@@") or when they name other values: then
// the whole list is a list of values.
QVariant stringListToVariant(const QStringList &strings)
{
    // ["@@a", "b"] gives the string list ["@a", "b"], while ["@Rect(0 0 1 1)", "b"] gives a list
    // of a QRect and "b", built from the unchanged input strings.
    QStringList out = strings;
    for (QString &text : out) {
        if (!text.startsWith(u'@'))
            continue;
        if (text.size() < 2 || text.at(1) != u'@') {
            QVariantList values;
            for (const QString &each : strings)
                values.append(stringToVariant(each));
            return values;
        }
        text.remove(0, 1);
    }
    return out;
}

// Never chops below `limit`, so spaces or tabs that came from an escape or from inside quotes
// stay: "a\t" keeps its tab.
void chopTrailingSpaces(QString &text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == u' ' || text.at(n - 1) == u'\t'))
        --n;
    text.truncate(n);
}

// The text after "=": one string, or a list when an unquoted "," splits it.
bool unescapedStringList(QByteArrayView bytes, QString &single, QStringList &list)
{
    // `quoted` marks that the current item held quotes, and then its trailing spaces are kept.
    // `chopLimit` is the length of `single` after its last escape or closing quote.
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype size = bytes.size();
    const auto skipSpaces = [&] {
        while (i < size && (bytes.at(i) == ' ' || bytes.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = 0;
    while (i < size) {
        const char ch = bytes.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= size)
                break;
            const char escaped = bytes.at(i++);
            // Each pair is an escape letter and the character it stands for.
            static constexpr char kCodes[][2]
                = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' }, { 'r', '\r' }, { 't', '\t' },
                      { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' }, { '\\', '\\' } };
            bool coded = false;
            for (const auto &code : kCodes) {
                if (escaped == code[0]) {
                    single += QLatin1Char(code[1]);
                    coded = true;
                    break;
                }
            }
            if (coded) {
                chopLimit = single.size();
                continue;
            }
            if (escaped == 'x') {
                // Every following hex digit is taken into one 16-bit value, which wraps past four
                // digits: "\x41" gives "A". A "\x" with no digit after it adds nothing.
                if (i < size && hexValue(bytes.at(i)) >= 0) {
                    char16_t value = 0;
                    while (i < size && hexValue(bytes.at(i)) >= 0)
                        value = char16_t((value << 4) + hexValue(bytes.at(i++)));
                    single += QChar(value);
                    chopLimit = single.size();
                    continue;
                }
            } else if (escaped >= '0' && escaped <= '7') {
                // Octal digits, as many as follow: "\101" gives "A" and "\0" gives NUL.
                char16_t value = char16_t(escaped - '0');
                while (i < size && bytes.at(i) >= '0' && bytes.at(i) <= '7')
                    value = char16_t((value << 3) + (bytes.at(i++) - '0'));
                single += QChar(value);
                chopLimit = single.size();
                continue;
            } else if (escaped == '\n' || escaped == '\r') {
                // A line continued on the next.
                if (i < size) {
                    const char next = bytes.at(i);
                    // A backslash before a line break adds nothing, and a CR LF or LF CR pair
                    // counts as one break. Any other unknown escape is dropped together with its
                    // backslash.
                    if ((next == '\n' || next == '\r') && next != escaped)
                        ++i;
                }
            }
            chopLimit = single.size();
            continue;
        }
        if (ch == '"') {
            ++i;
            quoted = true;
            // Quotes only switch a mode, so text before or after a quoted part joins the same
            // item. Spaces right after a closing quote are skipped.
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = single.size();
            }
            continue;
        }
        // Only an unquoted comma ends an item, and the first one switches the result to a list.
        if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(single, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(single);
            single.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
            continue;
        }
        // A whole run up to the next backslash, quote or comma is decoded at once, so multi-byte
        // UTF-8 characters stay whole.
        qsizetype j = i + 1;
        while (j < size) {
            const char next = bytes.at(j);
            if (next == '\\' || next == '"' || next == ',')
                break;
            ++j;
        }
        single += fromUtf8KeepingMarks(bytes.sliced(i, j - i));
        i = j;
    }
    if (!quoted)
        chopTrailingSpaces(single, chopLimit);
    // The last item is added only in list mode: "a," gives ["a", ""].
    if (isList)
        list.append(single);
    return isList;
}

} // namespace

namespace ZunoIniValue {

QByteArray escapedKey(const QString &key)
{
    QByteArray out;
    out.reserve(key.size() * 3 / 2);
    for (const QChar qch : key) {
        char16_t ch = qch.unicode();
        // "/" is written as "\": "a/b c" gives "a\b%20c", and a character above 0xFF, such as
        // U+4E2D, gives "%U4E2D".
        if (ch == u'/') {
            out += '\\';
        } else if (isAsciiLetterOrNumber(ch) || ch == u'_' || ch == u'-' || ch == u'.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int j = 3; j >= 0; --j) {
                code[j] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            out += QByteArrayView(code, 4);
        }
    }
    return out;
}

QString unescapedKey(QByteArrayView bytes)
{
    const QString text = fromUtf8KeepingMarks(bytes);
    QString out;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        // A "%" at the very end, or one without enough valid hex digits after it, is kept as a
        // literal "%".
        if (ch != u'%' || i == size - 1) {
            out += QChar(ch);
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (text.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        if (first + digits > size) {
            out += u'%';
            ++i;
            continue;
        }
        bool ok = false;
        // Parses the 2 or 4 hex digits, with "%U" selecting 4.
        const ushort code = QStringView(text).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

QString normalizedKey(const QString &key)
{
    // "/a//b/" gives "a/b", and a key of only slashes gives an empty key.
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

QByteArray encoded(const QVariant &value)
{
    QByteArray out;
    const int type = value.typeId();
    // A QVariantList of exactly one item is not written as a list: it goes through
    // variantToString's QDataStream case, because "x" alone would read back as a single string.
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        // An empty list is written "@Invalid()" and reads back as an invalid value, not as a list.
        if (items.isEmpty())
            return QByteArrayLiteral("@Invalid()");
        for (qsizetype index = 0; index < items.size(); ++index) {
            if (index != 0)
                out += ", ";
            appendEscapedString(variantToString(items.at(index)), out);
        }
        return out;
    }
    appendEscapedString(variantToString(value), out);
    return out;
}

std::optional<QVariant> decoded(QByteArrayView bytes)
{
    QString single;
    QStringList list;
    // In list mode each item is typed on its own; otherwise the single string is typed.
    if (unescapedStringList(bytes, single, list))
        return stringListToVariant(list);
    const QVariant value = stringToVariant(single);
    // A value QDataStream could not make: not ours to show, nor to rewrite.
    if (!value.isValid() && single != QLatin1StringView("@Invalid()"))
        return std::nullopt;
    return value;
}

} // namespace ZunoIniValue
