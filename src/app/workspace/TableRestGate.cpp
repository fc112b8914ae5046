#include "TableRestGate.h"

void TableRestGate::publish(bool atRest) {
    m_condition.lock();
    m_atRest = atRest;
    if (atRest) m_condition.broadcast();
    m_condition.unlock();
}

void TableRestGate::waitForRest() {
    m_condition.lock();
    while (!m_atRest && !m_closed) m_condition.wait();
    m_condition.unlock();
}

void TableRestGate::close() {
    m_condition.lock();
    m_closed = true;
    m_condition.broadcast();
    m_condition.unlock();
}

void TableRestGate::reopen() {
    m_condition.lock();
    m_closed = false;
    m_condition.unlock();
}

bool TableRestGate::atRest() {
    m_condition.lock();
    const bool rest = m_atRest;
    m_condition.unlock();
    return rest;
}
