/*
 * Gives each neighbour interface one process-wide slot. The macro defines a file-local SharedSlot
 * per interface, along with the static setShared and shared that write to it and read from it.
 */
#include "CNeighbourServices.h"

#include "SharedSlot.h"

// The token pasting gives each interface its own slot name, so the five expansions below do not
// collide.
#define OBRIN_NEIGHBOUR_SLOT(Interface)                              \
    namespace {                                                      \
    SharedSlot<Interface> g_slot##Interface;                         \
    }                                                                \
    void Interface::setShared(std::shared_ptr<Interface> services) { \
        g_slot##Interface.set(std::move(services));                  \
    }                                                                \
    std::shared_ptr<Interface> Interface::shared() {                 \
        return g_slot##Interface.get();                              \
    }

OBRIN_NEIGHBOUR_SLOT(CTransferServices)
OBRIN_NEIGHBOUR_SLOT(CFormDataServices)
OBRIN_NEIGHBOUR_SLOT(CWorkspaceServices)
OBRIN_NEIGHBOUR_SLOT(CAffairServices)
OBRIN_NEIGHBOUR_SLOT(CInformationServices)
