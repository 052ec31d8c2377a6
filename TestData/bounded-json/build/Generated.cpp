// A build tree at the top is not read.
const auto generated = nlohmann::json::parse(text);
