#pragma once

#include <QtGlobal>

// What the kernel says about another process, for tests that signal a child at a chosen moment.

// Whether `signalNumber` still waits to be delivered to process `pid` (its shared pending set): a
// second signal of the same number sent before delivery would merge with it.
bool zunoSignalPending(qint64 pid, int signalNumber);

// Whether the main thread of process `pid` is blocked opening a FIFO that has no other end.
bool zunoBlockedOpeningFifo(qint64 pid);
