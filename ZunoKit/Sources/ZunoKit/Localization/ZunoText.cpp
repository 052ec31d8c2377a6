/*
 * Implements both zunoText forms on top of the shared localization store. A pair resolves
 * directly; a ZunoWords value is rendered through two callbacks, one for each clause pair and one
 * for an errno.
 */
#include "ZunoText.h"

#include "ZunoLocalizationStore.h"
#include "ZunoSystemErrorWords.h"

QString zunoText(const QString &en, const QString &tr, const std::optional<QString> &key,
    std::optional<ZunoLanguage> language)
{
    return ZunoLocalizationStore::shared().resolve(
        key, en, tr, language ? *language : ZunoLanguages::current());
}

QString zunoText(const ZunoWords &words, std::optional<ZunoLanguage> language)
{
    // The language is read once, so every clause of one rendering resolves in the same language.
    const ZunoLanguage chosen = language ? *language : ZunoLanguages::current();
    const ZunoLocalizationStore &store = ZunoLocalizationStore::shared();
    return words.render({ [&](const QString &en, const QString &tr, const std::optional<QString> &key) {
                             return store.resolve(key, en, tr, chosen);
                         },
        [&](int error) {
            // Our own words, not the C library's: those follow LANGUAGE rather than the language chosen.
            return store.resolve(std::nullopt, ZunoSystemErrorWords::english(error),
                ZunoSystemErrorWords::turkish(error), chosen);
        } });
}
