#pragma once
// The one list by which every network engine of a session is suspended and resumed: when the
// application goes to the background, when the network goes away or comes back, after the
// foreground check, and when local data is cleared. Each step writes one trace line to the
// console log ("engines: <step>"), so the order can be read back. An engine that does not exist
// (before the first login, say) is skipped; its line is still written.

class CSessionEngines {
public:
    enum class Reason {
        // The application leaves the foreground: the keep-alive object is kept (suspended),
        // the reachability notifier stops.
        Background,
        // The network went away: the keep-alive object is released, the notifier keeps
        // running so the return of the network is heard.
        NetworkLost,
    };
    enum class Resume {
        // The foreground check found the session valid: the request run loop already runs;
        // the messages pushed while away and the offline data sources are fetched on the
        // shared operation queue, and the reachability notifier starts again.
        ForegroundCheck,
        // The network came back: the request run loop is started first.
        NetworkBack,
    };

    static void suspend(Reason reason);
    static void resume(Resume resume);
    // Starts the shared reachability monitor's notifier (when there is a monitor).
    static void startReachabilityNotifier();
    static void stopReachabilityNotifier();
    // Before local data is cleared: background location, the session keep-alive, the push
    // engine, the downloads and the send queue are released and the request run loop stops;
    // then the session's stores are closed (the information store, the data-source
    // database, the contact database), so no open connection writes into a deleted file.
    // The teardown that follows finds them gone. Runs on the clearing's worker (any thread
    // but one the main thread waits for).
    static void releaseForClearing();
};
