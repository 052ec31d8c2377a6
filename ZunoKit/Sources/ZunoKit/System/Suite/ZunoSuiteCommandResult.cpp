/*
 * Writes a command result as one brace-enclosed line of named fields for logs and test output,
 * quoting the summary and both output streams so that empty or spaced text stays visible.
 */
#include "ZunoSuiteCommandResult.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, const ZunoSuiteCommandResult &result)
{
    const auto quoted = [](const QString &text) { return '"' + text.toStdString() + '"'; };
    return out << "{succeeded: " << (result.succeeded ? "true" : "false") << ", exitCode: " << result.exitCode
               << ", transport: " << result.transport << ", summary: " << quoted(result.summary)
               << ", stdout: " << quoted(result.stdout) << ", stderr: " << quoted(result.stderr) << '}';
}
