#pragma once

#include <chrono>

// Bounds of the waits in tests. A wait ends as soon as what it waits for comes, so its bound only says
// when to give up: it is generous, and ZUNO_TEST_TIME_SCALE (a factor, 1 when unset or unusable)
// stretches every bound on a machine slower or busier than a loaded CI host.
double zunoTestTimeScale();

// `bound` stretched by the scale.
std::chrono::milliseconds zunoTestTime(std::chrono::milliseconds bound);

// `boundMs` stretched by the scale, for Qt's own waits, which take whole milliseconds as an int:
//   QTest::qWaitFor(condition, zunoTestMs(20000)), spy.wait(zunoTestMs(5000)),
//   process.waitForFinished(zunoTestMs(...)).
int zunoTestMs(int boundMs);
