#pragma once
// Lets work wait until a table is at rest (not tracked, dragged or decelerating) before it
// asks the main thread to change the table's rows. The main thread publishes the table's state
// here from its scroll callbacks; the waiting side reads only this flag, never the table.
// Closing the gate (the screen leaving) releases every waiter for good.
//
// Only the main thread can end a rest, so it must never wait here: a list told of a change
// hands it to afterRest, which waits on the gate's own serial queue, so neither the main
// thread nor the thread that told the list (a manager's notification queue, which the main
// thread may wait for) waits for the main thread.

#include <functional>
#include <memory>

#include "CDispatchQueueWrapper.h"
#include "Lock.h"

class TableRestGate : public std::enable_shared_from_this<TableRestGate> {
public:
    // Main thread: whether the table is at rest now.
    void publish(bool atRest);
    // Never on the main thread: returns once the table is at rest or the gate is closed. A
    // Debug build called on the main thread names this wait and stops the process; a Release
    // build logs it and returns at once.
    void waitForRest();
    // Any thread, without waiting: runs the work on the gate's serial queue once the table is
    // at rest or the gate is closed, in the order the calls came.
    void afterRest(std::function<void()> work);
    void close();
    void reopen();
    bool atRest();

private:
    Condition m_condition;
    bool m_atRest = true;
    bool m_closed = false;
    std::shared_ptr<CDispatchQueueWrapper> m_queue =
        CDispatchQueueWrapper::DispatchQueueWrapperWithName("tablerestgate");
};
