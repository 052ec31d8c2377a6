/*
 * Reads a time scale once from ZUNO_TEST_TIME_SCALE and multiplies wait bounds by it.
 */
#include "ZunoTestTime.h"

#include <QString>
#include <QtGlobal>

#include <cmath>

double zunoTestTimeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("ZUNO_TEST_TIME_SCALE").toDouble(&ok);
        // A value that is not a finite number from 1 to 100 falls back to 1, so a bound is never
        // shortened.
        return ok && std::isfinite(value) && value >= 1 && value <= 100 ? value : 1.0;
    }();
    return scale;
}

std::chrono::milliseconds zunoTestTime(std::chrono::milliseconds bound)
{
    // The result is rounded to the nearest millisecond; for example, 333 ms at scale 1.5 is 499.5,
    // which gives 500.
    return std::chrono::milliseconds(std::llround(double(bound.count()) * zunoTestTimeScale()));
}

int zunoTestMs(int boundMs)
{
    return static_cast<int>(zunoTestTime(std::chrono::milliseconds(boundMs)).count());
}
