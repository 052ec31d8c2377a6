/*
 * Points HOME and the XDG base folders at a temporary folder and restores them afterwards. The
 * destructor first runs the single global hook, then puts back each saved value or unsets it.
 */
#include "ZunoTestHome.h"

#include <QDir>

namespace {
void (*gBeforeRemoval)() = nullptr;
const char *const kVariables[]
    = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" };
} // namespace

ZunoTestHome::ZunoTestHome()
{
    for (const char *name : kVariables)
        m_saved[name] = { qEnvironmentVariableIsSet(name), qgetenv(name) };
    const QString root = m_dir.path();
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/.cache")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/.local/state")));
}

void ZunoTestHome::setBeforeRemoval(void (*run)())
{
    gBeforeRemoval = run;
}

ZunoTestHome::~ZunoTestHome()
{
    if (gBeforeRemoval)
        gBeforeRemoval();
    for (const auto &[name, saved] : m_saved) {
        if (saved.first)
            qputenv(name.constData(), saved.second);
        else
            qunsetenv(name.constData());
    }
}
