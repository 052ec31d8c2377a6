/*
 * Finds translated interface text for languages other than English and Turkish, using JSON
 * language packs found in a list of folders. resolve tries the custom overrides loaded by
 * loadJSONPack first, then returns English or Turkish text directly, and otherwise asks the
 * language's Catalog and then its fallback parent's. catalog() builds each language's Catalog
 * once, by merging pack files from the candidate folders, and caches it under a lock until
 * registerSearchDirectory or reloadCatalogs clear the cache. A Catalog answers by exact key, then
 * by exact English text, then by matching the English text against templates with numbered
 * placeholders, which are bucketed by the first or last characters of their literal text.
 */
#include "ZunoLocalizationStore.h"

#include "ZunoBoundedJson.h"
#include "ZunoBundle.h"
#include "ZunoFileGate.h"
#include "ZunoJson.h"
#include "ZunoLZFSEDecoder.h"
#include "ZunoLocalizationPack.h"
#include "ZunoPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QTextBoundaryFinder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <span>
#include <vector>

namespace {

// ---- Characters as the user sees them ----------------------------------------------------------

// The character (grapheme cluster) boundaries of a text, found once and asked many times.
class Graphemes {
public:
    // The list holds 0 and then each later boundary up to the text's length. An empty text gives
    // just 0, so count() is 0; "ab" gives 0, 1, 2, so count() is 2.
    explicit Graphemes(const QString &text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_boundaries.push_back(0);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            m_boundaries.push_back(at);
    }

    qsizetype count() const { return qsizetype(m_boundaries.size()) - 1; }
    // Code units of the first `n` characters; `n` is at most `count()`.
    qsizetype prefixLength(qsizetype n) const { return m_boundaries[std::size_t(n)]; }
    // Where the last `n` characters start; `n` is at most `count()`.
    qsizetype suffixStart(qsizetype n) const { return m_boundaries[std::size_t(count() - n)]; }
    // Only positions in the list count, 0 and the text's length included, so a position inside a
    // surrogate pair or combining sequence is not a boundary. Boundaries are found in increasing
    // order, which keeps the list sorted for the binary search.
    bool isBoundary(qsizetype position) const
    {
        return std::binary_search(m_boundaries.begin(), m_boundaries.end(), position);
    }

private:
    std::vector<qsizetype> m_boundaries;
};

// The first occurrence of `needle` in text[from, end) that starts and ends between characters.
qsizetype findWhole(
    const QString &text, const Graphemes &characters, const QString &needle, qsizetype from, qsizetype end)
{
    // Tries each occurrence in turn, each search starting one code unit after the last. It stops
    // once a match would run past end, and skips any match that splits a character at either edge.
    for (qsizetype at = text.indexOf(needle, from); at >= 0 && at + needle.size() <= end;
         at = text.indexOf(needle, at + 1)) {
        if (characters.isBoundary(at) && characters.isBoundary(at + needle.size()))
            return at;
    }
    return -1;
}

// For example, placeholder(2) is "{2}".
QString placeholder(int index)
{
    return QLatin1Char('{') + QString::number(index) + QLatin1Char('}');
}

// ---- Templates ---------------------------------------------------------------------------------

struct CompiledTemplate {
    QStringList sourceLiterals; // always placeholderCount + 1 pieces, any of them may be empty
    int placeholderCount = 0;
    QString targetTemplate;
    qsizetype literalWeight = 0; // characters in sourceLiterals

    // Each {n} is searched for only after {n-1}, so placeholders count only while they appear in
    // ascending order from {0}. A missing or out-of-order number ends the scan, and any
    // placeholder text after it stays part of the last literal. For "Open {0} in {1}" the literals
    // are "Open ", " in " and "", with a count of 2.
    static std::optional<CompiledTemplate> compile(const QString &source, const QString &target)
    {
        CompiledTemplate t;
        qsizetype from = 0;
        for (int index = 0;; ++index) {
            const QString token = placeholder(index);
            const qsizetype at = source.indexOf(token, from);
            if (at < 0)
                break;
            t.sourceLiterals.append(source.mid(from, at - from));
            from = at + token.size();
            ++t.placeholderCount;
        }
        // Without {0} there is nothing to capture, so such an entry is not compiled.
        if (t.placeholderCount == 0)
            return std::nullopt;
        t.sourceLiterals.append(source.mid(from));
        for (const QString &literal : std::as_const(t.sourceLiterals))
            t.literalWeight += Graphemes(literal).count();
        // Fewer than two literal characters are rejected, as in "{0}{1}" or "{0}:".
        if (t.literalWeight < 2)
            return std::nullopt;
        t.targetTemplate = target;
        return t;
    }

    // `characters` are the boundaries of `text`.
    std::optional<QString> apply(const QString &text, const Graphemes &characters) const
    {
        // A text with fewer characters than the literals cannot hold them all, so it fails before
        // any search.
        if (characters.count() < literalWeight)
            return std::nullopt;
        const QString &first = sourceLiterals.constFirst();
        const QString &last = sourceLiterals.constLast();
        // The leading and trailing literals must match whole characters at the text's ends; the
        // values are captured only between them.
        if (!first.isEmpty() && !(text.startsWith(first) && characters.isBoundary(first.size())))
            return std::nullopt;
        if (!last.isEmpty() && !(text.endsWith(last) && characters.isBoundary(text.size() - last.size())))
            return std::nullopt;
        const qsizetype regionStart = first.size();
        const qsizetype regionEnd = text.size() - last.size();
        // This happens when the two end literals overlap in the text, for example "abc" with first
        // "ab" and last "bc".
        if (regionEnd < regionStart)
            return std::nullopt;

        QStringList values;
        qsizetype from = regionStart;
        // Each inner literal splits off the value before it, at its earliest whole-character
        // occurrence. Adjacent placeholders (an empty inner literal) and empty values are refused.
        // For "Open {0} in {1}" and "Open a.txt in Editor", " in " is found at 10, giving "a.txt"
        // and then "Editor".
        for (int i = 1; i < placeholderCount; ++i) {
            const QString &inner = sourceLiterals.at(i);
            if (inner.isEmpty())
                return std::nullopt;
            const qsizetype at = findWhole(text, characters, inner, from, regionEnd);
            if (at < 0 || at == from)
                return std::nullopt;
            values.append(text.mid(from, at - from));
            from = at + inner.size();
        }
        // The last value must be non-empty as well.
        if (from >= regionEnd)
            return std::nullopt;
        values.append(text.mid(from, regionEnd - from));
        // Values are kept in placeholder order, so the target may reorder or repeat them.
        return substitute(values);
    }

    // One pass over the target, so a value that itself holds "{1}" is never replaced again.
    QString substitute(const QStringList &values) const
    {
        QString out;
        out.reserve(targetTemplate.size());
        const qsizetype n = targetTemplate.size();
        // A brace starts a placeholder only when it is followed by one to nine ASCII digits with
        // no leading zero (except 0 itself), then a closing brace, and the index is below the
        // number of values. Anything else, such as "{x}", "{01}", or "{5}" with two values, is
        // copied as is.
        for (qsizetype i = 0; i < n;) {
            if (targetTemplate.at(i) == QLatin1Char('{')) {
                qsizetype j = i + 1;
                while (j < n && j - i <= 9 && targetTemplate.at(j).isDigit()
                    && targetTemplate.at(j).unicode() < 128)
                    ++j;
                const qsizetype digits = j - i - 1;
                const bool leadingZero = digits > 1 && targetTemplate.at(i + 1) == QLatin1Char('0');
                if (digits > 0 && !leadingZero && j < n && targetTemplate.at(j) == QLatin1Char('}')) {
                    const int index = targetTemplate.mid(i + 1, digits).toInt();
                    if (index < values.size()) {
                        out += values.at(index);
                        i = j + 1;
                        continue;
                    }
                }
            }
            out += targetTemplate.at(i);
            ++i;
        }
        return out;
    }
};

// The bucket key of a literal: its first (or last) three characters, or the whole of a two-character
// literal; none when shorter.
std::optional<QString> bucketKey(const QString &literal, bool fromStart)
{
    const Graphemes characters(literal);
    if (characters.count() < 2)
        return std::nullopt;
    if (characters.count() == 2)
        return literal;
    // Cuts by characters, not code units, so no accented letter or emoji is split. A first literal
    // "Open " is keyed "Ope"; a last literal " items" is keyed "ems".
    return fromStart ? literal.left(characters.prefixLength(3)) : literal.mid(characters.suffixStart(3));
}

void tryBucket(const QHash<QString, std::vector<CompiledTemplate>> &buckets, const QString &key,
    const QString &text, const Graphemes &characters, std::optional<QString> &result)
{
    // Does nothing once a result is set, so the first bucket that matches wins.
    if (result || key.isEmpty())
        return;
    const auto it = buckets.constFind(key);
    if (it == buckets.cend())
        return;
    for (const CompiledTemplate &t : *it) {
        // Keeps the attempt's result, which stays empty when apply fails, and stops at the first
        // success. Templates are tried in the heaviest-first order that build sorts them into.
        if ((result = t.apply(text, characters)))
            return;
    }
}

// ---- Pack files --------------------------------------------------------------------------------

Q_LOGGING_CATEGORY(lcLocalization, "com.quarnwell.zunokit.localization", QtInfoMsg)

// About three times the largest pack we ship (1.4 MB of JSON): more, on disk or decoded, is a damaged or
// hostile file, and reading it would cost the thread that asks for a text far more memory and time.
constexpr qsizetype kMaxPackBytes = 4 * 1024 * 1024;

bool hasLZFSEExtension(const QString &path)
{
    // The comparison ignores case, so "fr.json.LZFSE" is decompressed too.
    return QFileInfo(path).suffix().toLower() == QLatin1String("lzfse");
}

// The JSON of a pack file, ".lzfse" compressed or plain, bounded in size (on disk and decoded) and in
// depth. Throws `ZunoLocalizationPackError` saying what was wrong.
nlohmann::json readPack(const QString &path)
{
    using Kind = ZunoLocalizationPackError::Kind;
    // The gate has logged a refusal, naming the file; the caller logs only what comes after it.
    ZunoFileRead file = ZunoFileGate::read(path, kMaxPackBytes);
    // A missing file and any other gate refusal both become readFailed, which mergePackFile does
    // not log again.
    if (file.outcome == ZunoFileRead::Outcome::missing)
        throw ZunoLocalizationPackError(Kind::readFailed, "the file does not exist");
    if (!file)
        throw ZunoLocalizationPackError(Kind::readFailed, file.reason.toStdString());
    QByteArray bytes = std::move(file.bytes);
    if (hasLZFSEExtension(path)) {
        try {
            const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
            const std::vector<std::uint8_t> plain = ZunoLZFSEDecoder::decompress(
                std::span(data, std::size_t(bytes.size())), std::size_t(kMaxPackBytes));
            bytes = QByteArray(reinterpret_cast<const char *>(plain.data()), qsizetype(plain.size()));
        } catch (const ZunoLZFSEError &error) {
            throw ZunoLocalizationPackError(Kind::decompressionFailed, error.what());
        }
    }
    ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(bytes, kMaxPackBytes);
    if (!reading)
        throw ZunoLocalizationPackError(Kind::decodingFailed, "its JSON " + reading.reason());
    return std::move(reading.value);
}

// A flat object of text to text, or none.
std::optional<QMap<QString, QString>> decodeFlat(const nlohmann::json &j)
{
    // One non-string value makes the whole object unusable as a flat pack; it is not skipped.
    if (!j.is_object())
        return std::nullopt;
    QMap<QString, QString> map;
    for (const auto &[key, value] : j.items()) {
        if (!value.is_string())
            return std::nullopt;
        map.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return map;
}

void mergeNonEmpty(QMap<QString, QString> &into, const QMap<QString, QString> &from)
{
    // Later merges replace earlier entries, but an empty text never replaces one.
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        if (!it.value().isEmpty())
            into.insert(it.key(), it.value());
    }
}

// Merges one pack file into `strings` and `templates`; false when the file is missing or unusable.
bool mergePackFile(const QString &path, QMap<QString, QString> &strings, QMap<QString, QString> &templates)
{
    nlohmann::json json;
    try {
        json = readPack(path);
    } catch (const ZunoLocalizationPackError &error) {
        // A missing pack is normal; a refused file has its line from the gate already.
        if (error.kind() != ZunoLocalizationPackError::Kind::readFailed)
            qCWarning(lcLocalization).noquote() << "Language pack" << path << "not read:" << error.what();
        return false;
    }
    // A structured pack is used when it has texts or templates. If it fails to decode, or has
    // neither, the same JSON is tried as a flat object.
    try {
        const auto pack = json.get<ZunoLocalizationPack>();
        if (!pack.strings.isEmpty() || !pack.templates.isEmpty()) {
            mergeNonEmpty(strings, pack.strings);
            mergeNonEmpty(templates, pack.templates);
            return true;
        }
    } catch (const nlohmann::json::exception &) {
    }
    if (const auto flat = decodeFlat(json)) {
        mergeNonEmpty(strings, *flat);
        return true;
    }
    qCWarning(lcLocalization).noquote() << "Language pack" << path
                                        << "not read: it holds neither texts nor templates, nor is it one "
                                           "object of texts";
    return false;
}

QString normalizedDirectory(const QString &directory)
{
    // Written two ways, such as "/a/b/../c/" and "/a/c", the same folder normalises to one entry
    // in registerSearchDirectory.
    return QDir::cleanPath(directory);
}

} // namespace

// ---- Catalog -----------------------------------------------------------------------------------

struct ZunoLocalizationStore::Catalog {
    QHash<QString, QString> strings;
    // Templates are bucketed by the start key of their first literal. When that literal is shorter
    // than two characters, they go into bySuffix by the end key of their last literal.
    QHash<QString, std::vector<CompiledTemplate>> byPrefix;
    QHash<QString, std::vector<CompiledTemplate>> bySuffix;

    // One shared empty catalog serves every language that has no usable packs.
    static const std::shared_ptr<const Catalog> &empty()
    {
        static const std::shared_ptr<const Catalog> catalog = std::make_shared<const Catalog>();
        return catalog;
    }

    static std::shared_ptr<const Catalog> build(
        const QMap<QString, QString> &strings, const QMap<QString, QString> &templates)
    {
        auto catalog = std::make_shared<Catalog>();
        for (auto it = strings.cbegin(); it != strings.cend(); ++it)
            catalog->strings.insert(it.key(), it.value());
        for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            auto compiled = CompiledTemplate::compile(it.key(), it.value());
            if (!compiled)
                continue;
            // A template whose first and last literals both have fewer than two characters gets no
            // bucket and is never matched, for example "{0} / {1}".
            if (const auto key = bucketKey(compiled->sourceLiterals.constFirst(), true))
                catalog->byPrefix[*key].push_back(std::move(*compiled));
            else if (const auto key = bucketKey(compiled->sourceLiterals.constLast(), false))
                catalog->bySuffix[*key].push_back(std::move(*compiled));
        }
        // Heaviest first, so a template with more literal characters is tried before a looser one
        // under the same key. stable_sort keeps the QMap key order among templates of equal
        // weight.
        const auto byWeight = [](const CompiledTemplate &a, const CompiledTemplate &b) {
            return a.literalWeight > b.literalWeight;
        };
        for (auto &bucket : catalog->byPrefix)
            std::stable_sort(bucket.begin(), bucket.end(), byWeight);
        for (auto &bucket : catalog->bySuffix)
            std::stable_sort(bucket.begin(), bucket.end(), byWeight);
        return catalog;
    }

    std::optional<QString> lookup(const std::optional<QString> &key, const QString &en) const
    {
        // An empty value counts as missing, so the next step is tried.
        if (key) {
            const QString value = strings.value(*key);
            if (!value.isEmpty())
                return value;
        }
        const QString exact = strings.value(en);
        if (!exact.isEmpty())
            return exact;
        if (byPrefix.isEmpty() && bySuffix.isEmpty())
            return std::nullopt;

        const Graphemes characters(en);
        // A match needs at least two literal characters plus one captured character, so a text of
        // two characters or fewer matches no template.
        if (characters.count() <= 2)
            return std::nullopt;
        std::optional<QString> result;
        if (!byPrefix.isEmpty()) {
            // The three-character start key is tried before the two-character one, because a
            // two-character first literal is keyed by itself; for "Open a.txt" that means "Ope",
            // then "Op". Suffix keys are tried only when no prefix template matched.
            tryBucket(byPrefix, en.left(characters.prefixLength(3)), en, characters, result);
            tryBucket(byPrefix, en.left(characters.prefixLength(2)), en, characters, result);
        }
        if (!bySuffix.isEmpty()) {
            tryBucket(bySuffix, en.mid(characters.suffixStart(3)), en, characters, result);
            tryBucket(bySuffix, en.mid(characters.suffixStart(2)), en, characters, result);
        }
        return result;
    }
};

// ---- Store -------------------------------------------------------------------------------------

std::ostream &operator<<(std::ostream &out, ZunoLocalizationPackError::Kind kind)
{
    using Kind = ZunoLocalizationPackError::Kind;
    // Names the kind for streams such as test output; a value outside the switch prints as
    // Kind(n).
    switch (kind) {
    case Kind::readFailed:
        return out << "readFailed";
    case Kind::decompressionFailed:
        return out << "decompressionFailed";
    case Kind::decodingFailed:
        return out << "decodingFailed";
    }
    return out << "Kind(" << int(kind) << ')';
}

ZunoLocalizationStore::ZunoLocalizationStore() = default;

ZunoLocalizationStore::ZunoLocalizationStore(const QStringList &searchDirectories)
{
    for (const QString &directory : searchDirectories)
        m_extraSearchDirectories.append(normalizedDirectory(directory));
}

ZunoLocalizationStore::~ZunoLocalizationStore() = default;

ZunoLocalizationStore &ZunoLocalizationStore::shared()
{
    // A function-local static, built on first use; the language makes its initialisation
    // thread-safe.
    static ZunoLocalizationStore store;
    return store;
}

QString ZunoLocalizationStore::sharedSuiteLocalizationsDirectory()
{
    return ZunoPaths::applicationSupport() + QStringLiteral("/Quarnwell/Localizations");
}

QString ZunoLocalizationStore::customLanguagePacksDirectory()
{
    return sharedSuiteLocalizationsDirectory() + QStringLiteral("/Custom");
}

// An absolute path given by the build, never one derived from this file's name (which the compiler
// cache records relative to the checkout, so it would name a folder wherever the studio is started).
QString ZunoLocalizationStore::developmentDirectory(const QString &programDirectory)
{
#if defined(ZUNO_DEVELOPMENT_LOCALIZATIONS) && defined(ZUNO_DEVELOPMENT_PROGRAMS)
    // canonicalPath resolves links and is empty for a folder that does not exist, so the
    // development folder is used only when the program runs from the build's own programs folder.
    const QString buildPrograms = QDir(QString::fromUtf8(ZUNO_DEVELOPMENT_PROGRAMS)).canonicalPath();
    if (!buildPrograms.isEmpty() && QDir(programDirectory).canonicalPath() == buildPrograms)
        return QString::fromUtf8(ZUNO_DEVELOPMENT_LOCALIZATIONS);
#else
    Q_UNUSED(programDirectory)
#endif
    return {};
}

QStringList ZunoLocalizationStore::candidateDirectories() const
{
    QStringList folders;
    {
        // The extra folders are copied under the lock; the rest of the list is built without
        // holding it.
        std::lock_guard lock(m_lock);
        folders = m_extraSearchDirectories;
    }
    // The list runs from highest priority to lowest: registered folders, custom packs, bundled
    // resources, the shared folder, then the development folder. catalog() merges them in reverse
    // order so earlier folders win. An empty development path is dropped by the filter below.
    folders.append(customLanguagePacksDirectory());
    const QString resources = ZunoBundle::main().resourceDirectory;
    if (!resources.isEmpty())
        folders.append(resources + QStringLiteral("/Localizations"));
    folders.append(sharedSuiteLocalizationsDirectory());
    if (QCoreApplication::instance())
        folders.append(developmentDirectory(QCoreApplication::applicationDirPath()));
    // A relative folder would be looked up from wherever the process was started: whoever can place
    // a folder there could change any text on screen.
    folders.removeIf([](const QString &folder) { return !QDir::isAbsolutePath(folder); });
    return folders;
}

QString ZunoLocalizationStore::resolve(
    const std::optional<QString> &key, const QString &en, const QString &tr, ZunoLanguage language) const
{
    {
        std::lock_guard lock(m_lock);
        // Custom overrides apply to every language, English and Turkish included, and take
        // precedence over everything else.
        if (!m_customOverrides.isEmpty()) {
            if (key) {
                const QString value = m_customOverrides.value(*key);
                if (!value.isEmpty())
                    return value;
            }
            const QString value = m_customOverrides.value(en);
            if (!value.isEmpty())
                return value;
        }
    }
    // English and Turkish never read packs; Turkish falls back to English when its text is empty.
    if (language == ZunoLanguage::en)
        return en;
    if (language == ZunoLanguage::tr)
        return tr.isEmpty() ? en : tr;
    if (const auto text = catalog(language)->lookup(key, en))
        return *text;
    // Then the parent language's catalog, when fallbackParent names one, and finally the English
    // text.
    if (const auto parent = fallbackParent(language)) {
        if (const auto text = catalog(*parent)->lookup(key, en))
            return *text;
    }
    return en;
}

std::shared_ptr<const ZunoLocalizationStore::Catalog> ZunoLocalizationStore::catalog(
    ZunoLanguage language) const
{
    const QString code = rawValue(language);
    {
        std::lock_guard lock(m_lock);
        const auto it = m_loadedCatalogs.constFind(code);
        if (it != m_loadedCatalogs.cend())
            return *it;
    }

    // Files are read outside the lock, so lookups in languages already loaded are not held up. Two
    // threads may build the same language at once, and the later insert wins.
    QMap<QString, QString> strings;
    QMap<QString, QString> templates;
    const QStringList folders = candidateDirectories();
    // Goes from the lowest-priority folder up, so each later merge overrides earlier ones. In each
    // folder the compressed pack is tried first, and the plain .json only when that one is missing
    // or unusable.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QDir dir(*folder);
        if (!mergePackFile(dir.filePath(code + QStringLiteral(".json.lzfse")), strings, templates))
            mergePackFile(dir.filePath(code + QStringLiteral(".json")), strings, templates);
    }
    // A language with no non-empty texts or templates gets the shared empty catalog, which is
    // cached like any other so the folders are not scanned again.
    const auto loaded
        = strings.isEmpty() && templates.isEmpty() ? Catalog::empty() : Catalog::build(strings, templates);

    std::lock_guard lock(m_lock);
    m_loadedCatalogs.insert(code, loaded);
    return loaded;
}

void ZunoLocalizationStore::preloadIfNeeded(ZunoLanguage language) const
{
    // Only languages that resolve through a catalog have one loaded ahead of time.
    if (language == ZunoLanguage::en || language == ZunoLanguage::tr)
        return;
    catalog(language);
}

void ZunoLocalizationStore::registerSearchDirectory(const QString &directory)
{
    // A new folder goes first, with the highest priority, and a folder already listed keeps its
    // place. Cached catalogs are dropped either way, so the next lookup reads the folders again.
    const QString normalized = normalizedDirectory(directory);
    std::lock_guard lock(m_lock);
    if (!m_extraSearchDirectories.contains(normalized))
        m_extraSearchDirectories.prepend(normalized);
    m_loadedCatalogs.clear();
}

void ZunoLocalizationStore::reloadCatalogs()
{
    std::lock_guard lock(m_lock);
    m_loadedCatalogs.clear();
}

void ZunoLocalizationStore::loadJSONPack(const QString &filePath)
{
    // Unlike the pack merge in catalog(), errors reach the caller here: readPack's
    // ZunoLocalizationPackError, or decodingFailed when a structured pack fails to decode.
    const nlohmann::json json = readPack(filePath);
    QMap<QString, QString> overrides;
    try {
        // A flat object is tried first, the reverse of mergePackFile's order, and only texts are
        // kept. The new table replaces the old one whole, empty entries included, though resolve
        // skips those.
        if (const auto flat = decodeFlat(json))
            overrides = *flat;
        else
            overrides = json.get<ZunoLocalizationPack>().strings;
    } catch (const nlohmann::json::exception &error) {
        throw ZunoLocalizationPackError(ZunoLocalizationPackError::Kind::decodingFailed, error.what());
    }

    QHash<QString, QString> table;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        table.insert(it.key(), it.value());
    std::lock_guard lock(m_lock);
    m_customOverrides = std::move(table);
}

void ZunoLocalizationStore::clearCustomPack()
{
    // After this, resolve goes straight to the built-in and pack texts.
    std::lock_guard lock(m_lock);
    m_customOverrides.clear();
}
