#pragma once
// The one clock that every "now", timer, time-out and delay of the process reads.
// Production reads the system clocks; tests install a manual clock and advance it.

class Clock {
public:
    // Wall time: seconds since 1970-01-01 00:00:00 UTC.
    static double now();
    // Monotonic seconds from an arbitrary origin; what time-outs and timers measure.
    static double monotonic();
};
