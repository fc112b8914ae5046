#pragma once
// One image of the preview screen: where its full image comes from (a file, or an address
// when the screen downloads), the full image while loaded, its thumbnail, and the natural
// size of what its page shows now.

#include <memory>
#include <string>

#include "UIImage.h"
#include "Value.h"

class CPreviewImageAtt : public Object {
public:
    std::string className() const override { return "CPreviewImageAtt"; }

    const std::string& originImagePath() const { return m_originImagePath; }
    void setOriginImagePath(std::string path) { m_originImagePath = std::move(path); }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    const std::shared_ptr<UIImage>& thumbnail() const { return m_thumbnail; }
    void setThumbnail(std::shared_ptr<UIImage> thumbnail) { m_thumbnail = std::move(thumbnail); }
    CGSize size() const { return m_size; }
    void setSize(CGSize size) { m_size = size; }
    const std::string& thumbImagePath() const { return m_thumbImagePath; }
    void setThumbImagePath(std::string path) { m_thumbImagePath = std::move(path); }

private:
    std::string m_originImagePath;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_thumbnail;
    CGSize m_size;
    std::string m_thumbImagePath;
};
