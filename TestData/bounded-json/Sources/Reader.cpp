// Parses with exceptions off, so malformed text gives a discarded value instead of throwing.
nlohmann::json read(const std::string &text)
{
    return nlohmann::json::parse(text, nullptr, false);
}
