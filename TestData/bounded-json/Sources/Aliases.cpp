// Plain reads through other names than json, a call split across lines and a stream.
using J = nlohmann::json;

struct Version {
    static Version parse(const QString &text);
};

void aliases(const std::string &text, std::istream &in, const QByteArray &bytes)
{
    // J aliases nlohmann::json, so this is a plain parse of text.
    const auto a = J::parse(text);
    // basic_json<> with default arguments is the same type as nlohmann::json.
    const auto b = nlohmann::basic_json<>::parse(text);
    const J value;
    // decltype(value) is const J, and the call names parse through that type.
    const auto c = decltype(value)::parse(text);
    const auto d = nlohmann::json
        ::parse(text);
    const auto e = J::parse
        (text);
    // Stream extraction into a json parses from `in`.
    J streamed;
    in >> streamed;
    const char *home = "http://example.com/"; const auto f = J::accept(text);
    const auto g = value.parse(text);
    // A parse on another type that is not json.
    const auto version = Version::parse("1.0");
    const auto bounded = ZunoBoundedJson::parse(bytes);
    // A shift operator, not a stream read.
    const int shifted = 256 >> 4;
    // The call appears only inside a string literal.
    const auto quoted = "J::parse(text) in a string is text";
}

template <typename Document> Document load(const std::string &text)
{
    // Document is whatever type the caller names.
    return Document::parse(text);
}
