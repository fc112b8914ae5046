#pragma once
// The vertical chart axis; its view is m_nWidth points wide.

#include "CAxis.h"

class CYAxis : public CAxis {
public:
    // Title type 1, axis line at the right of its view (tag direction 2).
    CYAxis() {
        _coordpttitletype = 1;
        _tagdirection = 2;
    }
    std::string className() const override { return "CYAxis"; }

    float m_nWidth() const { return _nWidth; }
    void setM_nWidth(float width) { _nWidth = width; }

private:
    float _nWidth = 30;
};
