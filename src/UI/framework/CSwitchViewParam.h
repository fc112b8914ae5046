#pragma once
// The parameter of a screen switch: the view id of the screen asking for it, a kind or
// mode code for the new screen, named values and a 16-byte identifier (a workflow id, for
// one). A new parameter has both numbers 0, the empty GUID and an empty list.

#include <cstdint>
#include <memory>
#include <string>

#include "CGUID.h"
#include "CQueueDictionary.h"
#include "Value.h"

class CSwitchViewParam : public Object {
public:
    CSwitchViewParam();

    std::string className() const override { return "CSwitchViewParam"; }

    int32_t prevVclID() const { return m_prevVclID; }
    void setPrevVclID(int32_t id) { m_prevVclID = id; }
    int32_t vclType() const { return m_vclType; }
    void setVclType(int32_t type) { m_vclType = type; }
    // Shared, never none after construction unless set so.
    const std::shared_ptr<CQueueDictionary>& qdParam() const { return m_qdParam; }
    void setQdParam(std::shared_ptr<CQueueDictionary> list) { m_qdParam = std::move(list); }
    const _GUID& guid() const { return m_guid; }
    void setGuid(const _GUID& guid) { m_guid = guid; }

private:
    int32_t m_prevVclID = 0;
    int32_t m_vclType = 0;
    std::shared_ptr<CQueueDictionary> m_qdParam;
    _GUID m_guid;
};
