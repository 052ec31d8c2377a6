// A source folder whose name starts with "build" is still read.
nlohmann::json buildInfo(const std::string &text)
{
    return nlohmann::json::parse(text);
}
