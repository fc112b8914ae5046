#pragma once
// The name of one cell of a spreadsheet grid: its row and column, both from 0.

#include <cstdint>
#include <memory>
#include <string>

#include "Value.h"

class CFormCellIndex : public Object {
public:
    CFormCellIndex(uint32_t row, uint32_t col) : m_row(row), m_col(col) {}
    static std::shared_ptr<CFormCellIndex> indexWithtRow(uint32_t row, uint32_t col) {
        return std::make_shared<CFormCellIndex>(row, col);
    }

    uint32_t row() const { return m_row; }
    void setRow(uint32_t row) { m_row = row; }
    uint32_t col() const { return m_col; }
    void setCol(uint32_t col) { m_col = col; }

    // Same row and same column.
    bool isEqualToIndex(const CFormCellIndex& other) const {
        return m_row == other.m_row && m_col == other.m_col;
    }
    bool isEqual(const Object& other) const override;
    std::string className() const override { return "CFormCellIndex"; }
    // "<row>行<col>列", the numbers printed as signed.
    std::string description() const override;

private:
    uint32_t m_row;
    uint32_t m_col;
};

using CFormCellIndexPtr = std::shared_ptr<CFormCellIndex>;

// Whether two indexes, either of which may be none, name the same cell (two nones do).
inline bool sameCellIndex(const CFormCellIndex* a, const CFormCellIndex* b) {
    return a == b || (a && b && a->isEqualToIndex(*b));
}
