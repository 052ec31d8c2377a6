#include "ZunoReleaseLogReader.h"

#include "ZunoBundle.h"
#include "ZunoFileGate.h"
#include "ZunoUtf8.h"

#include <algorithm>

QList<ZunoReleaseLogRecord> ZunoReleaseLogReader::loadBundled(
    const std::optional<QString> &app, const ZunoBundle &bundle)
{
    const QString path = bundle.resourcePath(QStringLiteral("release-log.jsonl"));
    if (path.isEmpty())
        return {};
    return load(path, app);
}

QList<ZunoReleaseLogRecord> ZunoReleaseLogReader::load(const QString &path, const std::optional<QString> &app)
{
    // The shipped log is tens of KB; a file past this is not one.
    constexpr qint64 kMaxLogBytes = 16 * 1024 * 1024;
    const QByteArray content = ZunoFileGate::read(path, kMaxLogBytes).bytes;
    if (content.isEmpty())
        return {};
    if (!ZunoUtf8::isValid(content))
        return {};

    const std::optional<QString> wanted = app ? std::optional(app->toLower()) : std::nullopt;
    QList<ZunoReleaseLogRecord> records;
    for (const QByteArray &line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        auto record = ZunoReleaseLogRecord::decoded(line);
        if (!record)
            continue;
        if (wanted && record->app.toLower() != *wanted)
            continue;
        records.append(std::move(*record));
    }
    std::reverse(records.begin(), records.end());
    return records;
}
