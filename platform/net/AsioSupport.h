#pragma once
// Internal to this library: Asio and the contexts behind the run loops. Include only from
// .cpp files.

// Asio's fences are not understood by the thread sanitizer; its queues are locked anyway.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "RunLoopAsio.h"
