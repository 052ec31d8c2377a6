void plain(const std::string &text, const QByteArray &bytes)
{
    const auto a = nlohmann::json::parse(text);
    const bool b = Json::accept(text);
    // json::parse(text) in a comment is not read
    const auto c = ZunoBoundedJson::parse(bytes);
    const auto d = nlohmann::ordered_json::parse(text);
}
