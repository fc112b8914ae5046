/*
 * Compares cell indexes by row and column and prints them as text.
 */
#include "CFormCellIndex.h"

bool CFormCellIndex::isEqual(const Object& other) const {
    const auto* index = dynamic_cast<const CFormCellIndex*>(&other);
    return index && isEqualToIndex(*index);
}

std::string CFormCellIndex::description() const {
    // Row 4294967295 prints as -1 through the signed cast.
    return std::to_string(static_cast<int32_t>(m_row)) + "行" +
           std::to_string(static_cast<int32_t>(m_col)) + "列";
}
