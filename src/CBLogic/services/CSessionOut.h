#pragma once
// The one place where a session-expired event (the gateway's expiry code, the push
// channel's conflict) is handed to the application. A receiver registers with
// sessionOutDelegate and hears of the next event once, on the main queue; without a
// receiver the event reaches nobody and the callers go on as if it had not been handled.
//
// CSessionOutInternal also takes the gateway service's session-expiry slot (install), so
// that a gateway call whose reply says the session expired answers 30005 when a receiver
// takes the event.

#include <memory>

// The application's receiver. `sessionOut` is optional: `responds` says whether the receiver
// implements it (it does by default).
class CSessionOutDelegate {
public:
    enum class Method { SessionOut };

    virtual ~CSessionOutDelegate() = default;
    virtual bool responds(Method) const { return true; }
    // Told on the main queue.
    virtual void sessionOut() {}
};

class CSessionOut {
public:
    CSessionOut() = delete;

    // Sets the receiver (held weakly; an empty pointer clears it) and fills the gateway
    // service's session-expiry slot.
    static void sessionOutDelegate(std::weak_ptr<CSessionOutDelegate> receiver);
    // The receiver, or null.
    static std::shared_ptr<CSessionOutDelegate> sessionOutDelegate();
};

class CSessionOutInternal : public CSessionOut {
public:
    // False when there is no receiver or it does not implement sessionOut. Otherwise true:
    // the receiver is cleared at once (one event per registration, also when two threads
    // report at the same moment) and told `sessionOut` asynchronously on the main queue.
    // Any thread.
    static bool responseSessionOut();

    // Fills the gateway service's session-expiry slot with responseSessionOut.
    static void install();
};
