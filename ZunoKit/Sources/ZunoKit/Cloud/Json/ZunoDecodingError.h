#pragma once

#include "ZunoLanguage.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

// Declared here so that the decoders' users do not all compile the JSON library.
namespace ZunoBoundedJson {
enum class Refusal;
struct Reading;
}

// Data that is not in the shape its decoder expects (a missing key, a wrong type, an unknown raw
// value). `what()` names the place for logs; `errorDescription()` is the user-facing text. Shared by
// the credits and AI decoders.
class ZunoDecodingError : public std::runtime_error {
public:
    explicit ZunoDecodingError(const std::string &detail)
        : std::runtime_error(detail)
    {
    }
    // A failure at a coding path ("messages[2].steps"), with its own description.
    ZunoDecodingError(const std::string &codingPath, const std::string &description)
        : std::runtime_error(codingPath.empty() ? description : codingPath + ": " + description)
        , m_codingPath(codingPath)
        , m_description(description)
    {
    }

    // Text the bounded reader refused: `what()` is "the JSON nests deeper than 128 levels", and the
    // description tells the same reason to the user.
    static ZunoDecodingError refused(const ZunoBoundedJson::Reading &reading);

    // Empty for failures made with a detail alone.
    const std::string &codingPath() const { return m_codingPath; }
    const std::string &description() const { return m_description; }

    // "The data couldn't be read because it isn't in the correct format." in the given language (the
    // current one when none is given); for refused text, "The data couldn't be read: the JSON …".
    QString errorDescription(std::optional<ZunoLanguage> language = std::nullopt) const;

private:
    std::string m_codingPath;
    std::string m_description;
    // Why the reader refused the text; `Refusal::none` when it was read.
    ZunoBoundedJson::Refusal m_refusal {}; // none
    qsizetype m_refusedCap = 0;
};
