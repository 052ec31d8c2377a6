#pragma once

#include <QString>

// A folder in which nothing can be made, replaced or removed while the object lives, also for root: made
// immutable (as chattr +i does) where the process may (root on ext4, xfs, btrfs, tmpfs), else given mode
// 0500, which binds every user but root. The files in it can still be opened and written in place. The
// folder is given back as it was on destruction. Checked on construction by trying to make a file in it.
class ZunoReadOnlyFolder {
public:
    explicit ZunoReadOnlyFolder(const QString &path);
    ~ZunoReadOnlyFolder();
    ZunoReadOnlyFolder(const ZunoReadOnlyFolder &) = delete;
    ZunoReadOnlyFolder &operator=(const ZunoReadOnlyFolder &) = delete;

    // Whether the folder refuses new names now; else why not, in `failure`.
    bool holds() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }

private:
    QString m_path;
    bool m_immutable = false;
    unsigned m_mode = 0;
    QString m_failure;
};
