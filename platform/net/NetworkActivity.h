#pragma once
// The network-activity indicator of the process: shown while at least one exchange runs.
// Every exchange shows it when it starts and hides it when it ends; overlapping exchanges
// are counted, so the first to end does not hide it while another still runs.

class NetworkActivity {
public:
    NetworkActivity() = delete;

    static void show();
    // Never goes below zero: an unmatched hide does nothing.
    static void hide();
    static bool isVisible();
    // Exchanges that showed it and have not hidden it yet.
    static int count();
};

// Shows the indicator for the lifetime of the scope.
class NetworkActivityScope {
public:
    NetworkActivityScope() { NetworkActivity::show(); }
    ~NetworkActivityScope() { NetworkActivity::hide(); }
    NetworkActivityScope(const NetworkActivityScope&) = delete;
    NetworkActivityScope& operator=(const NetworkActivityScope&) = delete;
};
