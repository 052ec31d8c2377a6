#pragma once

#include "HighThing.h"
#include <HighWidget.h>
#include <QString>
#include <sys/stat.h>
#include "../Low/../High/HighWidget.h"
/* An include in a comment is no include:
#include "HighThing.h"
*/
