// Reads calls such as [{"function": "fillScript", "arguments": ["@e2", "hello", null]}] and prints the
// JSON list of what each returns (scripts and compact texts as strings, risk tests as booleans), so that
// scripts built in C++ can be evaluated in a real browser.
#include "ZunoBoundedJson.h"
#include "ZunoToolCommandLine.h"
#include "ZunoWebPageAgentBridge.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

using Json = nlohmann::json;
namespace Page = ZunoWebPageAgentBridge;

// Throws invalid_argument naming the index when the argument is missing or not a string.
QString text(const Json &arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments.at(index).is_string())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be a string");
    return QString::fromStdString(arguments.at(index).get<std::string>());
}

// A missing or null argument gives nullopt; a present value that is not a string still throws
// through text.
std::optional<QString> optionalText(const Json &arguments, std::size_t index)
{
    if (index >= arguments.size() || arguments.at(index).is_null())
        return std::nullopt;
    return text(arguments, index);
}

// Only JSON integers pass, so 3.0 is refused as well as "3".
int integer(const Json &arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments.at(index).is_number_integer())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be an integer");
    return arguments.at(index).get<int>();
}

bool flag(const Json &arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments.at(index).is_boolean())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be true or false");
    return arguments.at(index).get<bool>();
}

// Picks the bridge function by name, reads its arguments by position and converts the returned
// QString to a JSON string; isRiskyAction's result becomes a JSON boolean. An unknown name throws,
// so the whole input fails.
Json run(const std::string &function, const Json &a)
{
    const auto out = [](const QString &value) { return Json(value.toStdString()); };
    if (function == "snapshotScript")
        return out(Page::snapshotScript(integer(a, 0), integer(a, 1), text(a, 2), flag(a, 3)));
    if (function == "extractTextScript")
        return out(Page::extractTextScript(integer(a, 0)));
    if (function == "inspectTargetScript")
        return out(Page::inspectTargetScript(text(a, 0)));
    if (function == "clickScript")
        return out(Page::clickScript(text(a, 0), optionalText(a, 1)));
    if (function == "fillScript")
        return out(Page::fillScript(text(a, 0), text(a, 1), optionalText(a, 2)));
    if (function == "pressKeyScript")
        return out(Page::pressKeyScript(text(a, 0)));
    if (function == "scrollScript")
        return out(Page::scrollScript(text(a, 0), integer(a, 1)));
    if (function == "jsonStringLiteral")
        return out(Page::jsonStringLiteral(text(a, 0)));
    if (function == "isRiskyAction")
        return Page::isRiskyAction(text(a, 0), optionalText(a, 1), optionalText(a, 2));
    if (function == "formatCompactSnapshot")
        return out(Page::formatCompactSnapshot(text(a, 0)));
    throw std::invalid_argument("unknown function " + function);
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage = "usage: PageScriptDump [CALLS.json]   builds the agent browser's page scripts for a "
                        "JSON list of calls (default: read from stdin) and prints them as JSON\n";
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, {}))
        return *exitCode;
    QByteArray input;
    // With a path the calls come from that file; otherwise all of standard input is read until end
    // of file.
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "PageScriptDump: cannot read %s\n", argv[1]);
            return 1;
        }
        input = file.readAll();
    } else {
        std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        input = QByteArray::fromStdString(all);
    }
    try {
        // Input the bounded reader refuses is rejected with its reason appended, e.g. "the input "
        // followed by that reason.
        const ZunoBoundedJson::Reading reading = ZunoBoundedJson::read(input);
        if (!reading)
            throw std::invalid_argument("the input " + reading.reason());
        const Json &calls = reading.value;
        if (!calls.is_array())
            throw std::invalid_argument("the input must be a JSON list of calls");
        Json results = Json::array();
        for (const Json &call : calls) {
            // A call without "arguments" gets an empty list, so a function needing one then
            // throws; a missing "function" or a call that is not an object makes nlohmann::json
            // throw, which also ends in exit 2.
            const Json arguments = call.value("arguments", Json::array());
            if (!arguments.is_array())
                throw std::invalid_argument("\"arguments\" must be a list");
            results.push_back(run(call.at("function").get<std::string>(), arguments));
        }
        // Results print only after every call succeeded, as one JSON list; one bad call prints
        // nothing to standard output.
        const std::string printed = results.dump() + "\n";
        // Both the write and the flush are checked, so output that could not be delivered gives
        // exit 1 rather than 0.
        if (std::fwrite(printed.data(), 1, printed.size(), stdout) != printed.size()
            || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "PageScriptDump: cannot write the output\n");
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "PageScriptDump: %s\n", error.what());
        return 2;
    }
    return 0;
}
