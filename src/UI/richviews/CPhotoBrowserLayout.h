#pragma once
// The photo browser's layout: the image browser's paging layout as it is.

#include <string>

#include "CImageBrowserLayout.h"

class CPhotoBrowserLayout : public CImageBrowserLayout {
public:
    std::string className() const override { return "CPhotoBrowserLayout"; }
};
