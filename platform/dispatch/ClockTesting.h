#pragma once
// For tests only: what the clock reads from the machine.

namespace clock_testing {

// Makes the machine's steady clock read as if the machine had been up `seconds` when the
// process first read it (a negative value: as it really reads). Set it between tests, while
// no deadline is pending on the system clock.
void setMachineUptimeAtStart(double seconds);

}  // namespace clock_testing
