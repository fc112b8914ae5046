#pragma once
// Where the loopback peers report what goes wrong inside them (a handler that threw, a port
// that could not be set up, a server that did not start), and whether a server keeps its log
// when it stops. The tests route failures into the running test; a program that serves with
// the peers (the demo enterprise, the benchmarks) gets them on standard error.

#include <functional>
#include <string>

namespace loopback {

// Reports one failure. By default it is written to standard error.
void reportFailure(const std::string& message);
// Replaces the reporter (nullptr restores the default). Set it before any peer starts.
void setFailureReporter(std::function<void(const std::string&)> reporter);

// Whether a stopping server copies its log beside the system's temporary files; by default
// no.
bool keepLogs();
void setLogKeeper(std::function<bool()> keeper);

}  // namespace loopback
