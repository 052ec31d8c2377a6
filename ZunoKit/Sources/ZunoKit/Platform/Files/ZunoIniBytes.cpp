/*
 * Reads and edits settings text in the ini layout QSettings writes, working on the bytes so an
 * edit touches only the lines of one key. `parse` splits the bytes into logical lines with
 * `readLine`, records each section header and each key line with its offsets, and decodes the
 * values through ZunoIniValue; `read` turns that into a map in which a later line of a key wins.
 * `edit` changes or adds the last line of a key and removes its other lines. It then reads the
 * result again and returns it only when the new map equals the old one with just that key changed.
 */
#include "ZunoIniBytes.h"

#include "ZunoIniValue.h"

#include <vector>

namespace {

// kSpace marks blanks skipped before a line, and kSpecial marks the bytes readLine must stop at; a
// newline is both.
enum Trait { kSpace = 1, kSpecial = 2 };

int traits(char ch)
{
    switch (ch) {
    case '\t':
    case '\v':
    case '\f':
    case ' ':
        return kSpace;
    case '\n':
    case '\r':
        return kSpace | kSpecial;
    case '"':
    case ';':
    case '=':
    case '\\':
        return kSpecial;
    default:
        return 0;
    }
}

// Offsets into the whole byte array; `equals` is the first '=' outside quotes, or -1 on a line
// that holds no key.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// One logical line from `pos` the way QSettings splits them: ";" starts a comment at a line's start
// and ends a line elsewhere outside quotes, a quoted value may span lines, "\" continues one.
bool readLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < size && (traits(data.at(line.start)) & kSpace))
        ++line.start;
    qsizetype i = line.start;
    while (i < size) {
        char ch = data.at(i);
        // Runs of ordinary bytes are skipped in one inner loop, and the end of the data ends the
        // line wherever it falls.
        while (!(traits(ch) & kSpecial)) {
            if (++i == size)
                goto done;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A newline right at the line's start only moves the start on. Elsewhere it ends the
            // line unless quotes are open, and i steps back so the newline is left to the next
            // call.
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // A backslash takes the next byte with it, so an escaped quote, '=' or newline has no
            // effect; an escaped CR LF or LF CR pair is taken whole.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' first on the line makes it a comment, which is skipped to its end along with
            // the blanks after it, and the line then starts past it. Elsewhere, outside quotes, a
            // ';' ends the line.
            if (i == line.start + 1) {
                while (i < size && (ch = data.at(i)) != '\n' && ch != '\r')
                    ++i;
                while (i < size && (traits(data.at(i)) & kSpace))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    line.length = i - line.start;
    // False once nothing but blanks and comments was left, which ends parse's loop.
    return line.length > 0;
}

// headerEnd is just past the header line, and lastEntryEnd is just past the section's last key
// line, or -1; `inserted` adds a new key after the last key line when there is one, else after the
// header.
struct Section {
    QString name; // empty for the keys outside any group
    bool hasHeader = false;
    qsizetype headerEnd = 0;
    qsizetype lastEntryEnd = -1;
};

// start and end bound the logical line, and valueStart is just past its '='. A value that cannot
// be decoded is nullopt, which valuesOf treats as removing the key.
struct Entry {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype valueStart = 0;
    QString key; // normalized, with its section
    std::optional<QVariant> value;
};

struct Parsed {
    std::vector<Section> sections; // in file order; the first holds the keys before any header
    std::vector<Entry> entries;
};

// A byte order mark, as editors on other systems write, is not part of the first line: its length.
qsizetype byteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
}

Parsed parse(const QByteArray &bytes)
{
    Parsed parsed;
    parsed.sections.push_back({});
    qsizetype pos = byteOrderMark(bytes);
    Line line;
    while (readLine(bytes, pos, line)) {
        const QByteArrayView text = QByteArrayView(bytes).sliced(line.start, line.length);
        // A header's name ends at its first ']', or at the line's end when there is none.
        // "general" in any case is the section of keys without a group, and "%general" names a
        // group literally called general.
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            const QByteArray raw
                = (close == -1 ? text.sliced(1) : text.sliced(1, close - 1)).toByteArray().trimmed();
            Section section;
            if (raw.compare("general", Qt::CaseInsensitive) == 0)
                section.name.clear();
            else if (raw.compare("%general", Qt::CaseInsensitive) == 0)
                section.name = QString::fromLatin1(raw.sliced(1));
            else
                section.name = ZunoIniValue::unescapedKey(raw);
            section.hasHeader = true;
            section.headerEnd = line.start + line.length;
            parsed.sections.push_back(section);
            continue;
        }
        // Lines that are neither a header nor hold an '=' are skipped.
        if (line.equals == -1)
            continue;
        qsizetype keyEnd = line.equals;
        // Blanks before the '=' are not part of the key's name.
        while (keyEnd > line.start && (bytes.at(keyEnd - 1) == ' ' || bytes.at(keyEnd - 1) == '\t'))
            --keyEnd;
        Section &section = parsed.sections.back();
        const QString name
            = ZunoIniValue::unescapedKey(QByteArrayView(bytes).sliced(line.start, keyEnd - line.start));
        Entry entry;
        entry.start = line.start;
        entry.end = line.start + line.length;
        entry.valueStart = line.equals + 1;
        // A key inside a section is stored as "section/name", so "b=1" under "[a]" becomes the key
        // "a/b" before it is normalized.
        entry.key = ZunoIniValue::normalizedKey(section.name.isEmpty() ? name : section.name + u'/' + name);
        entry.value = ZunoIniValue::decoded(
            QByteArrayView(bytes).sliced(entry.valueStart, entry.end - entry.valueStart));
        section.lastEntryEnd = entry.end;
        parsed.entries.push_back(std::move(entry));
    }
    return parsed;
}

QVariantMap valuesOf(const Parsed &parsed)
{
    QVariantMap values;
    for (const Entry &entry : parsed.entries) {
        // An entry whose key normalized to empty is skipped. For a key on several lines the last
        // line decides, and an undecodable last line leaves the key out.
        if (entry.key.isEmpty())
            continue;
        if (entry.value)
            values.insert(entry.key, *entry.value);
        else
            values.remove(entry.key);
    }
    return values;
}

bool isNewline(char ch)
{
    return ch == '\n' || ch == '\r';
}

// Just past the end of the physical line holding `pos` (its newline included), and that newline.
qsizetype lineEnd(const QByteArray &bytes, qsizetype pos, QByteArray *newline = nullptr)
{
    while (pos < bytes.size() && !isNewline(bytes.at(pos)))
        ++pos;
    const qsizetype from = pos;
    if (pos < bytes.size()) {
        ++pos;
        if (pos < bytes.size() && bytes.at(pos - 1) == '\r' && bytes.at(pos) == '\n')
            ++pos;
    }
    if (newline)
        *newline = bytes.sliced(from, pos - from);
    return pos;
}

// The start of the physical line holding `pos`; the first line starts after a byte order mark.
qsizetype lineBegin(const QByteArray &bytes, qsizetype pos)
{
    const qsizetype first = byteOrderMark(bytes);
    while (pos > first && !isNewline(bytes.at(pos - 1)))
        --pos;
    return pos;
}

// Writes the header that parse reads back as `name`: an empty name gives [General], a group named
// general in any case gives [%general], and any other name is escaped.
QByteArray sectionHeader(const QString &name)
{
    if (name.isEmpty())
        return QByteArrayLiteral("[General]");
    if (name.compare(QLatin1StringView("general"), Qt::CaseInsensitive) == 0)
        return "[%" + name.toLatin1() + ']';
    return '[' + ZunoIniValue::escapedKey(name) + ']';
}

// `bytes` with a line for a key no line names yet: after the last line of its section.
QByteArray inserted(QByteArray bytes, const Parsed &parsed, const QString &key, const QByteArray &value)
{
    // Only the part before the first '/' is taken as the section; the rest, slashes included, is
    // the key written on the line.
    const qsizetype slash = key.indexOf(u'/');
    const QString sectionName = slash == -1 ? QString() : key.left(slash);
    const QByteArray line = ZunoIniValue::escapedKey(slash == -1 ? key : key.sliced(slash + 1)) + '=' + value;
    const Section *section = nullptr;
    for (const Section &each : parsed.sections) {
        // The last section of that name that has a header or a key is chosen. The first,
        // headerless section counts only when it already holds keys, so the first key without a
        // group in a file that has none goes under a new [General] header.
        if (each.name == sectionName && (each.hasHeader || each.lastEntryEnd >= 0))
            section = &each;
    }
    if (!section) {
        // A new section is set off from the text before it by a blank line, unless the file holds
        // nothing but a byte order mark.
        if (bytes.size() > byteOrderMark(bytes)) {
            if (!isNewline(bytes.back()))
                bytes += '\n';
            bytes += '\n';
        }
        return bytes + sectionHeader(sectionName) + '\n' + line + '\n';
    }
    QByteArray newline;
    const qsizetype at
        = lineEnd(bytes, section->lastEntryEnd >= 0 ? section->lastEntryEnd : section->headerEnd, &newline);
    // A section's last line without a newline is the end of the file, so the new line gets a
    // newline before and after it; otherwise the new line reuses that line's newline, so a CR LF
    // file stays CR LF.
    if (newline.isEmpty())
        return bytes.insert(at, '\n' + line + '\n');
    return bytes.insert(at, line + newline);
}

} // namespace

namespace ZunoIniBytes {

QVariantMap read(const QByteArray &bytes)
{
    return valuesOf(parse(bytes));
}

std::optional<Edited> edit(
    const QByteArray &bytes, const QString &key, const std::optional<QVariant> &value, QString *failure)
{
    const auto fail = [failure](const QString &why) -> std::optional<Edited> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    const QString target = ZunoIniValue::normalizedKey(key);
    if (target.isEmpty())
        return fail(QStringLiteral("a settings key cannot be empty"));
    const Parsed parsed = parse(bytes);
    std::vector<const Entry *> lines;
    for (const Entry &entry : parsed.entries) {
        if (entry.key == target)
            lines.push_back(&entry);
    }

    QByteArray out = bytes;
    QVariantMap expected = valuesOf(parsed);
    std::optional<QVariant> stored;
    if (value) {
        // The value is encoded and decoded back, so `expected` holds what a read of the file would
        // give, and a type the text cannot carry is refused before anything changes.
        const QByteArray text = ZunoIniValue::encoded(*value);
        stored = ZunoIniValue::decoded(text);
        if (!stored)
            return fail(QStringLiteral("a value of type %1 cannot be kept in settings")
                            .arg(QString::fromLatin1(value->typeName())));
        if (lines.empty()) {
            out = inserted(out, parsed, target, text);
        } else {
            // The last line of the key is the one read; earlier ones would come back if it went.
            // The spaces around the value and a comment after it stay.
            const Entry *last = lines.back();
            // In "k = 1 ; note" the logical line ends before the ';', so from and to close in on
            // the "1" alone, and setting 2 gives "k = 2 ; note".
            qsizetype from = last->valueStart;
            qsizetype to = last->end;
            while (from < to && (out.at(from) == ' ' || out.at(from) == '\t'))
                ++from;
            while (to > from && (out.at(to - 1) == ' ' || out.at(to - 1) == '\t'))
                --to;
            out.replace(from, to - from, text);
            // The replaced line stays; every other line of the key is left in `lines` to be
            // removed, and when there is no value all of them go.
            lines.pop_back();
        }
    }
    // From the end, so the offsets before stay right.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // Whole physical lines go, from the line's start so its indentation goes too, and with
        // their newline. Each removed line lies before the replaced one, so the replacement moved
        // none of their offsets.
        const qsizetype from = lineBegin(out, (*it)->start);
        out.remove(from, lineEnd(out, (*it)->end) - from);
    }
    if (stored)
        expected.insert(target, *stored);
    else
        expected.remove(target);

    // The edited bytes are parsed again and must give exactly the old map with only this key
    // changed; any other difference fails the edit, and the changed bytes are not returned.
    const QVariantMap values = read(out);
    if (values != expected)
        return fail(
            QStringLiteral("the line of \"%1\" could not be changed without changing others").arg(key));
    return Edited { out, values };
}

} // namespace ZunoIniBytes
