#include "CameraRefusedFiles.h"

#include <sys/stat.h>

#include <algorithm>

bool CameraRefusedFiles::Told::operator==(const Told &other) const
{
    return name == other.name && device == other.device && inode == other.inode && size == other.size
        && std::equal(modified, modified + 2, other.modified)
        && std::equal(changed, changed + 2, other.changed);
}

bool CameraRefusedFiles::firstTelling(const QString &name, const struct stat &seen)
{
    const Told told { name, std::uint64_t(seen.st_dev), std::uint64_t(seen.st_ino),
        std::int64_t(seen.st_size), { seen.st_mtim.tv_sec, seen.st_mtim.tv_nsec },
        { seen.st_ctim.tv_sec, seen.st_ctim.tv_nsec } };
    std::lock_guard lock(m_lock);
    if (std::find(m_told.begin(), m_told.end(), told) != m_told.end())
        return false;
    if (m_told.size() == kRemembered)
        m_told.pop_front();
    m_told.push_back(told);
    return true;
}
