/*
 * Stores an absolute path as a small JSON record holding the device and inode numbers that stat
 * gives it, and resolves such a record back. create throws std::system_error with stat's errno
 * when the path cannot be stat'ed. resolve gives nothing for another version, a missing or
 * mistyped field, an empty path or a path stat cannot reach. Otherwise it returns the path, marked
 * stale when the file there now has other device or inode numbers.
 */
#include "ZunoBookmarkData.h"

#include "ZunoBoundedJson.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr int kFormatVersion = 1;

std::optional<struct stat> statPath(const QString &path, int *error = nullptr)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return info;
}

} // namespace

namespace ZunoBookmarkData {

QByteArray create(const QString &absolutePath)
{
    int error = 0;
    const auto info = statPath(absolutePath, &error);
    if (!info)
        throw std::system_error(error, std::generic_category(), absolutePath.toStdString());
    const nlohmann::json data = {
        { "version", kFormatVersion },
        { "path", absolutePath.toStdString() },
        { "device", std::uint64_t(info->st_dev) },
        { "inode", std::uint64_t(info->st_ino) },
    };
    return QByteArray::fromStdString(data.dump());
}

std::optional<Resolution> resolve(const QByteArray &data)
{
    const nlohmann::json json = ZunoBoundedJson::parse(data);
    // A record without a version reads as 0 here, which never equals kFormatVersion.
    if (!json.is_object() || json.value("version", 0) != kFormatVersion)
        return std::nullopt;
    const auto path = json.find("path");
    const auto device = json.find("device");
    const auto inode = json.find("inode");
    // A negative or fractional device or inode rejects the record.
    if (path == json.end() || !path->is_string() || device == json.end() || !device->is_number_unsigned()
        || inode == json.end() || !inode->is_number_unsigned())
        return std::nullopt;
    const QString resolved = QString::fromStdString(path->get<std::string>());
    if (resolved.isEmpty())
        return std::nullopt;
    const auto info = statPath(resolved);
    if (!info)
        return std::nullopt;
    const bool stale = std::uint64_t(info->st_dev) != device->get<std::uint64_t>()
        || std::uint64_t(info->st_ino) != inode->get<std::uint64_t>();
    return Resolution { resolved, stale };
}

} // namespace ZunoBookmarkData
