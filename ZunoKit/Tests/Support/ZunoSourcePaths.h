#pragma once

#include <QString>
#include "ZunoSourcePaths.h"

// Where tests and developer tools find the source tree and its test data. They are found at run time,
// from a note the build leaves beside the programs, so that no object file holds the clone's path and a
// second clone reuses the compiler cache. ZUNO_SOURCE_DIR in the environment wins.
QString zunoSourceDir();

// <source>/TestData followed by relative, which starts with a slash: zunoTestData(u"/lzfse/a.lzfse").
QString zunoTestData(const QString& relative = {});

// <source> followed by relative, which starts with a slash.
QString zunoSourcePath(const QString& relative);

// A program built beside the running one (test helpers, demos).
QString zunoBuiltProgram(const QString& name);
