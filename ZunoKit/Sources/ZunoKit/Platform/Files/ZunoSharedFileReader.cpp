/*
 * Asks the file gate for the file with links refused, and turns any failed read into an empty
 * optional.
 */
#include "ZunoSharedFileReader.h"

#include "ZunoFileGate.h"

namespace ZunoSharedFileReader {

std::optional<QByteArray> read(const QString &path, qint64 cap)
{
    ZunoFileRead file = ZunoFileGate::read(path, cap, ZunoFileGate::Links::refuse);
    if (!file)
        return std::nullopt;
    return std::move(file.bytes);
}

} // namespace ZunoSharedFileReader
