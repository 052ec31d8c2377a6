#pragma once

#include <cstddef>

// Whether this build runs under a sanitizer, whose own memory (shadow, red zones, a quarantine that keeps
// freed blocks aside) changes what the kernel counts for the process: a bound on memory or page faults is
// measured another way there, or said to be skipped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUNO_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZUNO_SANITIZED_BUILD 1
#endif
#endif
#ifndef ZUNO_SANITIZED_BUILD
#define ZUNO_SANITIZED_BUILD 0
#endif

#if ZUNO_SANITIZED_BUILD
// The bytes the program holds allocated, freed ones in the quarantine not counted.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
