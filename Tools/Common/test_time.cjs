// Bounds of the waits in the node tests. A wait ends as soon as what it waits for comes, so its bound
// only says when to give up: it is generous, and ZUNO_TEST_TIME_SCALE (a factor, 1 when unset or
// unusable) stretches every bound on a machine slower or busier than a loaded CI host, as it does for
// the C++ tests (ZunoKit/Tests/Support/ZunoTestTime.h).
'use strict';

function testTimeScale() {
    const value = Number(process.env.ZUNO_TEST_TIME_SCALE);
    return Number.isFinite(value) && value >= 1 && value <= 100 ? value : 1;
}

// `ms` stretched by the scale.
function testTime(ms) {
    return Math.round(ms * testTimeScale());
}

module.exports = { testTime, testTimeScale };
