#pragma once
// A favourite route: its identity, its title and the kind of route (driving, walking,
// transit) it was planned as.

#include <cstdint>
#include <string>

#include "CGUID.h"

class FavoriteRouteInfoObj {
public:
    const _GUID& m_routeid() const { return m_routeidValue; }
    void setM_routeid(const _GUID& value) { m_routeidValue = value; }
    const std::string& m_title() const { return m_titleValue; }
    void setM_title(std::string value) { m_titleValue = std::move(value); }
    int32_t m_type() const { return m_typeValue; }
    void setM_type(int32_t value) { m_typeValue = value; }

private:
    _GUID m_routeidValue{};
    std::string m_titleValue;
    int32_t m_typeValue = 0;
};
