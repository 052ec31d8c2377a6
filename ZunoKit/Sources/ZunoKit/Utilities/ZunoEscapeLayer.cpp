#include "ZunoEscapeLayer.h"

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool hexAt(const QString &s, qsizetype at, int digits, uint &value)
{
    if (at + digits > s.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigit(s[at + i]);
        if (digit < 0)
            return false;
        value = value * 16 + uint(digit);
    }
    return true;
}

bool mayDecode(const QString &s)
{
    return s.contains(u'\\') || s.contains(u'%') || s.contains(u'&');
}

// The HTML character reference at `at` ("&quot;", "&#34;", "&#x22;" …): its character, and its length in
// `length`; 0 for none. JSON shown in a web page or an XML attribute arrives so.
char16_t entityAt(const QString &s, qsizetype at, qsizetype &length)
{
    static constexpr std::pair<QLatin1StringView, char16_t> kNamed[] { { QLatin1StringView("&quot;"), u'"' },
        { QLatin1StringView("&apos;"), u'\'' }, { QLatin1StringView("&amp;"), u'&' },
        { QLatin1StringView("&lt;"), u'<' }, { QLatin1StringView("&gt;"), u'>' } };
    const QStringView rest = QStringView(s).sliced(at);
    for (const auto &[name, c] : kNamed) {
        if (rest.startsWith(name)) {
            length = name.size();
            return c;
        }
    }
    if (!rest.startsWith(QLatin1StringView("&#")))
        return 0;
    const bool hex = rest.size() > 2 && (rest[2] == u'x' || rest[2] == u'X');
    qsizetype i = hex ? 3 : 2;
    uint value = 0;
    const qsizetype first = i;
    for (; i < rest.size() && i - first < 6; ++i) {
        const int digit = hex ? hexDigit(rest[i]) : (rest[i].isDigit() ? rest[i].digitValue() : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + uint(digit);
    }
    if (i == first || i >= rest.size() || rest[i] != u';' || value == 0 || value > 0xFFFF
        || QChar::isSurrogate(value))
        return 0;
    length = i + 1;
    return char16_t(value);
}

// Whether `s` holds an HTML character reference.
bool holdsReference(const QString &s)
{
    for (qsizetype i = s.indexOf(u'&'); i >= 0; i = s.indexOf(u'&', i + 1)) {
        qsizetype length = 0;
        if (entityAt(s, i, length))
            return true;
    }
    return false;
}

// `layer` with its JSON escapes (\uXXXX, \", \\, \/, \n …), its percent-encoding (%XX, UTF-8 runs of
// them) and its HTML character references decoded; "+" stays, since a token may hold one. Markup wraps
// JSON (JSON shown in a page): while the layer holds a reference, a JSON escape that gives a quote or a
// backslash waits for the next layer ("\\&quot;" is a backslash at a value's end, which decoded at once
// would escape the quote the reference gives). References wrap the whole text, which reads as if written
// plain: they take no level. Whether anything was decoded. The result is never longer than `layer`.
bool decodeInto(const ZunoEscapeLayer &layer, ZunoEscapeLayer &out)
{
    const QString &s = layer.text;
    const bool references = holdsReference(s);
    const auto structural = [](uint c) { return c == u'"' || c == u'\'' || c == u'\\'; };
    out.sourceSize = layer.sourceSize;
    // Written in place: no decoding makes a text longer. A text shared with another is let go first,
    // not copied only to be written over.
    if (!out.text.isDetached())
        out.text = QString();
    out.text.resize(s.size());
    out.from.resize(size_t(s.size()));
    out.levels.resize(size_t(s.size()));
    QChar *text = out.text.data();
    size_t size = 0;
    bool changed = false;
    const auto put = [&](QChar c, qsizetype first, qsizetype last, bool reference = false) {
        text[size] = c;
        out.from[size] = quint32(layer.begin(first));
        int level = layer.level(first);
        if (last - first > 1) {
            for (qsizetype k = first + 1; k < last; ++k)
                level = std::max(level, layer.level(k));
            // A character decoded from an escape is one level deeper than the escape.
            if (!reference)
                level = std::min(255, level + 1);
        }
        out.levels[size] = quint8(level);
        ++size;
    };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        uint value = 0;
        if (c == u'\\' && i + 1 < s.size()) {
            const char16_t e = s[i + 1].unicode();
            char16_t plain = 0;
            qsizetype length = 0;
            if (e == u'u' && hexAt(s, i + 2, 4, value)) {
                plain = char16_t(value);
                length = 6;
            } else if (e == u'x' && hexAt(s, i + 2, 2, value)) {
                plain = char16_t(value);
                length = 4;
            } else {
                switch (e) {
                case u'"':
                case u'\\':
                case u'/':
                case u'\'':
                    plain = e;
                    break;
                case u'n':
                    plain = u'\n';
                    break;
                case u't':
                    plain = u'\t';
                    break;
                case u'r':
                    plain = u'\r';
                    break;
                case u'b':
                    plain = u'\b';
                    break;
                case u'f':
                    plain = u'\f';
                    break;
                default:
                    break;
                }
                length = plain ? 2 : 0;
            }
            if (length > 0 && references && structural(plain)) {
                // A quote or backslash waits for the references around it, its escape copied whole (the
                // second backslash of "\\\\" escapes nothing after it).
                for (qsizetype k = i; k < i + length; ++k)
                    put(s[k], k, k + 1);
                i += length;
                continue;
            }
            if (length > 0) {
                put(QChar(plain), i, i + length);
                i += length;
                changed = true;
                continue;
            }
        } else if (c == u'&') {
            qsizetype length = 0;
            if (const char16_t decoded = entityAt(s, i, length)) {
                put(QChar(decoded), i, i + length, true);
                i += length;
                changed = true;
                continue;
            }
        } else if (c == u'%' && hexAt(s, i + 1, 2, value)) {
            if (value < 0x80) {
                put(QChar(char16_t(value)), i, i + 3);
                i += 3;
                changed = true;
                continue;
            }
            const int needed = value >= 0xF0 && value < 0xF5 ? 4 : value >= 0xE0 ? 3 : value >= 0xC2 ? 2 : 0;
            QByteArray bytes(1, char(value));
            qsizetype next = i + 3;
            uint more = 0;
            while (bytes.size() < needed && next < s.size() && s[next] == u'%' && hexAt(s, next + 1, 2, more)
                && (more & 0xC0) == 0x80) {
                bytes += char(more);
                next += 3;
            }
            if (needed > 0 && bytes.size() == needed) {
                const QString decoded = QString::fromUtf8(bytes);
                if (!decoded.contains(QChar::ReplacementCharacter)) {
                    for (const QChar d : decoded)
                        put(d, i, next);
                    i = next;
                    changed = true;
                    continue;
                }
            }
        }
        put(c, i, i + 1);
        ++i;
    }
    out.text.truncate(qsizetype(size));
    out.from.resize(size);
    out.levels.resize(size);
    return changed;
}

ZunoEscapeLayer sourceLayer(const QString &source)
{
    ZunoEscapeLayer layer;
    layer.text = source;
    layer.sourceSize = source.size();
    return layer;
}

bool decodesFurther(const QString &source, const ZunoEscapeLayer &layer, int depth, int maxLayers)
{
    return depth < maxLayers && source.size() <= qsizetype(std::numeric_limits<quint32>::max())
        && mayDecode(layer.text);
}

} // namespace

qsizetype ZunoEscapeLayer::end(qsizetype i) const
{
    if (from.empty())
        return i + 1;
    // The characters of one escape share its span, which ends where the next escape begins.
    for (qsizetype next = i + 1; next < text.size(); ++next) {
        if (from[size_t(next)] != from[size_t(i)])
            return from[size_t(next)];
    }
    return sourceSize;
}

namespace {

// A long text's layers are decoded into two buffers of the thread's, kept between calls: a buffer of
// megabytes taken fresh each time comes from the system page by page, which costs more than the decoding.
// What is kept is bounded; a call made while the buffers are in use (a value decoded while a text's
// layers are read) decodes into buffers of its own.
constexpr qsizetype kKeptScratchCharacters = 2 * 1024 * 1024;
constexpr qsizetype kSmallestScratchedText = 16 * 1024;

struct Scratch {
    ZunoEscapeLayer layers[2];
    bool busy = false;
};

void release(ZunoEscapeLayer &layer)
{
    layer = ZunoEscapeLayer();
}

} // namespace

void ZunoEscapeLayer::forEach(
    const QString &source, int maxLayers, const std::function<void(const ZunoEscapeLayer &)> &visit)
{
    const ZunoEscapeLayer written = sourceLayer(source);
    visit(written);
    thread_local Scratch scratch;
    ZunoEscapeLayer own[2];
    const bool shared = !scratch.busy && source.size() >= kSmallestScratchedText;
    ZunoEscapeLayer *buffers = shared ? scratch.layers : own;
    // Given back however the visit ends, a throw included: a buffer left marked busy would make every
    // later long text of this thread decode into fresh memory.
    const auto giveBack = qScopeGuard([&] {
        if (!shared)
            return;
        for (ZunoEscapeLayer &layer : scratch.layers) {
            if (layer.from.capacity() > size_t(kKeptScratchCharacters))
                release(layer);
        }
        scratch.busy = false;
    });
    if (shared)
        scratch.busy = true;
    const ZunoEscapeLayer *current = &written;
    for (int depth = 1; decodesFurther(source, *current, depth, maxLayers); ++depth) {
        ZunoEscapeLayer *next = current == &buffers[0] ? &buffers[1] : &buffers[0];
        if (!decodeInto(*current, *next))
            break;
        current = next;
        visit(*current);
    }
}

std::vector<ZunoEscapeLayer> ZunoEscapeLayer::all(const QString &source, int maxLayers)
{
    std::vector<ZunoEscapeLayer> layers;
    layers.reserve(size_t(std::max(1, maxLayers)));
    layers.push_back(sourceLayer(source));
    for (int depth = 1; decodesFurther(source, layers.back(), depth, maxLayers); ++depth) {
        ZunoEscapeLayer next;
        if (!decodeInto(layers.back(), next))
            break;
        layers.push_back(std::move(next));
    }
    return layers;
}

QStringList ZunoEscapeLayer::decodedForms(const QString &source, int maxLayers)
{
    QStringList forms;
    if (!mayDecode(source))
        return forms;
    forEach(source, maxLayers, [&](const ZunoEscapeLayer &layer) {
        if (!layer.from.empty())
            forms.append(layer.text);
    });
    return forms;
}
