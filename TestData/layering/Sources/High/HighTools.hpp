/*
 * Provides highTool, an inline function that returns 1.
 */
#pragma once

inline int highTool() { return 1; }
