#pragma once

#include <QString>

// The system's words for an errno, in English and in Turkish, from a table of our own. The C library's
// own translations follow the LANGUAGE variable before any locale they are handed (all but the plain
// "C" one), so they cannot say an errno in the language chosen in the studio; this table says it the
// same whatever the environment. Any thread.
class ZunoSystemErrorWords {
public:
    static QString english(int error);
    static QString turkish(int error);
};
