#pragma once
// A pin of a map affair: a row of the affair's list with a position, and where that row is.

#include <memory>
#include <string>

#include "CTolvaMapAnnotation.h"

class CAffairAnnotation : public CTolvaMapAnnotation {
public:
    std::string className() const override { return "CAffairAnnotation"; }

    bool affairState() const { return m_affairState; }
    void setAffairState(bool state) { m_affairState = state; }
    int32_t affairSection() const { return m_affairSection; }
    void setAffairSection(int32_t section) { m_affairSection = section; }
    int32_t affairRow() const { return m_affairRow; }
    void setAffairRow(int32_t row) { m_affairRow = row; }
    int32_t affairIndex() const { return m_affairIndex; }
    void setAffairIndex(int32_t index) { m_affairIndex = index; }

private:
    bool m_affairState = false;
    int32_t m_affairSection = 0;
    int32_t m_affairRow = 0;
    int32_t m_affairIndex = 0;
};
