#pragma once
// What one page of the image browser shows: its image, or that the image is still being
// made (the page then shows a spinning indicator).

#include <memory>
#include <string>

#include "UIImage.h"
#include "Value.h"

class CImageBrowserViewCellInfo : public Object {
public:
    std::string className() const override { return "CImageBrowserViewCellInfo"; }

    bool processing() const { return m_processing; }
    void setProcessing(bool processing) { m_processing = processing; }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }

private:
    bool m_processing = false;
    std::shared_ptr<UIImage> m_image;
};
