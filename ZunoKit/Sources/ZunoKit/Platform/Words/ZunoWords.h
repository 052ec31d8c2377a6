#pragma once

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// Words for the user, made where a failure is found, deep below any view that knows a language: an
// English and Turkish clause (with %1, %2… placeholders) and its arguments, each the same in every
// language (a path, a number), the system's words for an errno, or words themselves. Nothing is
// translated here: a view renders them in its own language (`zunoText(words, language)` in
// Localization, through the packs and overrides like every text), a log in English (`english()`).
// A value; copies share their arguments. Any thread.
class ZunoWords {
public:
    ZunoWords() = default;
    // A clause; `key` names it in the language packs.
    ZunoWords(QString en, QString tr, std::optional<QString> key = std::nullopt);
    // Text that reads the same in every language (a file's path, a peer's own words).
    static ZunoWords verbatim(const QString &text);
    // The system's words for `error` (an errno), in the language they are rendered in.
    static ZunoWords systemError(int error);

    // Fills the next placeholder.
    ZunoWords arg(const QString &text) const;
    ZunoWords arg(const ZunoWords &words) const;
    ZunoWords arg(long long number) const;

    bool isEmpty() const;
    // The words in English, the system's included: for logs and `what()`.
    QString english() const;

    // How a renderer reads a clause: its template in the language (`en`, `tr`, `key`), and an errno's
    // words in it.
    struct Renderer {
        std::function<QString(const QString &en, const QString &tr, const std::optional<QString> &key)>
            clause;
        std::function<QString(int error)> systemError;
    };
    QString render(const Renderer &renderer) const;

    bool operator==(const ZunoWords &other) const;

private:
    using Argument = std::variant<QString, ZunoWords>;
    enum class Kind { empty, clause, verbatim, systemError };

    Kind m_kind = Kind::empty;
    QString m_en;
    QString m_tr;
    std::optional<QString> m_key;
    int m_error = 0;
    std::shared_ptr<const std::vector<Argument>> m_arguments;
};
Q_DECLARE_METATYPE(ZunoWords)
