// A file-scope fixture parsed from a one-key JSON literal at static initialisation.
const auto fixture = nlohmann::json::parse(R"({"a":1})");
