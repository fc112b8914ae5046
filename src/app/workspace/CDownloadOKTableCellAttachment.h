/*
 * Holds one finished-download row: its download record, its row height (63 unless set), which the
 * finished list returns for the row, and a fold flag.
 */
#pragma once
// One row of the finished downloads: its download record and its height.

#include <cstdint>
#include <memory>

#include "CMessageInstanceObj.h"
#include "Value.h"

class CDownloadOKTableCellAttachment : public Object {
public:
    std::string className() const override { return "CDownloadOKTableCellAttachment"; }

    const std::shared_ptr<CMessageInstanceObj>& m_mi() const { return _mi; }
    void setM_mi(std::shared_ptr<CMessageInstanceObj> mi) { _mi = std::move(mi); }
    int32_t m_nRowheight() const { return _nRowheight; }
    void setM_nRowheight(int32_t height) { _nRowheight = height; }
    bool m_bFold() const { return _bFold; }
    void setM_bFold(bool fold) { _bFold = fold; }

private:
    std::shared_ptr<CMessageInstanceObj> _mi;
    // The finished list also returns 63 for any row index outside its rows.
    int32_t _nRowheight = 63;
    bool _bFold = false;
};
