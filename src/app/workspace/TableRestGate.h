#pragma once
// Lets a worker wait until a table is at rest (not tracked, dragged or decelerating) before it
// asks the main thread to change the table's rows. The main thread publishes the table's state
// here from its scroll callbacks; the worker reads only this flag, never the table. Closing
// the gate (the screen leaving) releases every waiter for good.

#include "Lock.h"

class TableRestGate {
public:
    // Main thread: whether the table is at rest now.
    void publish(bool atRest);
    // Any thread but the main one: returns once the table is at rest or the gate is closed.
    void waitForRest();
    void close();
    void reopen();
    bool atRest();

private:
    Condition m_condition;
    bool m_atRest = true;
    bool m_closed = false;
};
