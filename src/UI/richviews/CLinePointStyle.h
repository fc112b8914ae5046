#pragma once
// The marker at each point of a chart line: type 1 a filled circle in the line's colour
// (anything else no marker), its side a fraction of the point's frame.

#include <cmath>
#include <cstdint>
#include <string>

#include "Value.h"

class CLinePointStyle : public Object {
public:
    std::string className() const override { return "CLinePointStyle"; }

    int32_t m_type() const { return _type; }
    void setM_type(int32_t type) { _type = type; }
    float m_size() const { return _size; }
    // Held to 0…1 (a fraction of the frame; not a number reads as 0).
    void setM_size(float size) {
        _size = std::isnan(size) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, size));
    }

private:
    int32_t _type = 1;
    float _size = 0.2f;
};
