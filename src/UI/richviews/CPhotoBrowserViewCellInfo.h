#pragma once
// What one page of the photo browser shows: the image browser's content plus the photo's
// remark and where the remark sits above the page's bottom.

#include <string>

#include "CImageBrowserViewCellInfo.h"

class CPhotoBrowserViewCellInfo : public CImageBrowserViewCellInfo {
public:
    std::string className() const override { return "CPhotoBrowserViewCellInfo"; }

    CGFloat remarkOffset() const { return m_remarkOffset; }
    void setRemarkOffset(CGFloat offset) { m_remarkOffset = offset; }
    const std::string& remark() const { return m_remark; }
    void setRemark(std::string remark) { m_remark = std::move(remark); }

private:
    CGFloat m_remarkOffset = 0;
    std::string m_remark;
};
