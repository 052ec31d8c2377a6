/*
 * Builds messages as values that stay language-neutral until they are rendered: a message is
 * empty, a verbatim string, an errno, or a bilingual clause whose positional arguments may
 * themselves be messages. render asks the Renderer for the clause's template and for errno words,
 * renders each nested argument with that same Renderer, and then fills the placeholders with
 * substitute. arg never changes its object: it returns a copy holding a longer argument list.
 */
#include "ZunoWords.h"

#include "ZunoSystemErrorWords.h"

namespace {

// %1 to %99 filled from `arguments` in one pass, so an argument's own "%2" stays as it is; a placeholder
// without its argument stays too.
QString substitute(const QString &text, const std::vector<QString> &arguments)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        // A "%" counts only when followed by a digit from 1 to 9; a "%" at the end of the text,
        // "%x" or "%0" is copied as it is.
        if (c != QLatin1Char('%') || index + 1 >= text.size() || !text.at(index + 1).isDigit()
            || text.at(index + 1) == QLatin1Char('0')) {
            result += c;
            continue;
        }
        qsizetype end = index + 1;
        int number = 0;
        // At most two digits are read: with twelve arguments, "%123" takes %12 and leaves "3" as
        // plain text.
        while (end < text.size() && end < index + 3 && text.at(end).isDigit())
            number = number * 10 + text.at(end++).digitValue();
        if (number >= 1 && number <= int(arguments.size())) {
            result += arguments[std::size_t(number - 1)];
            index = end - 1;
        } else {
            // Unmatched number: only the "%" is copied here, and its digits follow as plain
            // characters on later turns, so "%5" with two arguments stays "%5".
            result += c;
        }
    }
    return result;
}

} // namespace

ZunoWords::ZunoWords(QString en, QString tr, std::optional<QString> key)
    : m_kind(Kind::clause)
    , m_en(std::move(en))
    , m_tr(std::move(tr))
    , m_key(std::move(key))
{
}

ZunoWords ZunoWords::verbatim(const QString &text)
{
    ZunoWords words;
    words.m_kind = Kind::verbatim;
    words.m_en = text;
    return words;
}

ZunoWords ZunoWords::systemError(int error)
{
    ZunoWords words;
    words.m_kind = Kind::systemError;
    words.m_error = error;
    return words;
}

ZunoWords ZunoWords::arg(const QString &text) const
{
    return arg(verbatim(text));
}

ZunoWords ZunoWords::arg(long long number) const
{
    return arg(verbatim(QString::number(number)));
}

ZunoWords ZunoWords::arg(const ZunoWords &words) const
{
    ZunoWords result = *this;
    // Always a new vector, because copies share m_arguments: pushing into the shared one would
    // change every earlier copy as well.
    auto arguments = m_arguments ? std::make_shared<std::vector<Argument>>(*m_arguments)
                                 : std::make_shared<std::vector<Argument>>();
    arguments->push_back(words);
    result.m_arguments = std::move(arguments);
    return result;
}

bool ZunoWords::isEmpty() const
{
    // A verbatim with empty text counts as empty; a clause with empty text, or systemError(0),
    // does not.
    return m_kind == Kind::empty || (m_kind == Kind::verbatim && m_en.isEmpty());
}

QString ZunoWords::render(const Renderer &renderer) const
{
    switch (m_kind) {
    case Kind::empty:
        return {};
    case Kind::verbatim:
        return m_en;
    case Kind::systemError:
        return renderer.systemError(m_error);
    case Kind::clause:
        break;
    }
    std::vector<QString> arguments;
    if (m_arguments) {
        for (const Argument &argument : *m_arguments)
            arguments.push_back(std::holds_alternative<QString>(argument)
                    ? std::get<QString>(argument)
                    : std::get<ZunoWords>(argument).render(renderer));
    }
    return substitute(renderer.clause(m_en, m_tr, m_key), arguments);
}

QString ZunoWords::english() const
{
    return render({ [](const QString &en, const QString &, const std::optional<QString> &) { return en; },
        [](int error) { return ZunoSystemErrorWords::english(error); } });
}

bool ZunoWords::operator==(const ZunoWords &other) const
{
    const auto arguments = [](const ZunoWords &words) {
        // A missing argument list and an empty one compare equal, so ZunoWords() equals a copy
        // that never had any arguments.
        return words.m_arguments ? *words.m_arguments : std::vector<Argument>();
    };
    return m_kind == other.m_kind && m_en == other.m_en && m_tr == other.m_tr && m_key == other.m_key
        && m_error == other.m_error && arguments(*this) == arguments(other);
}
