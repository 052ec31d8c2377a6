// Included by a header: its includes count like any other.
#include "HighThing.h"
