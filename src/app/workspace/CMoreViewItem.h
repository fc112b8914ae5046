/*
 * Holds the data of one menu row: its type code, title, an unused-by-default subtitle, an image,
 * and whether a disclosure sign shows. The image is looked up by name once, at construction. The
 * setters change only this object, so a cell built from it earlier keeps what it read.
 */
#pragma once
// One row of the more menu: its code, title, image and whether it shows a disclosure sign.

#include <memory>
#include <string>

#include "UIImage.h"

class CMoreViewItem {
public:
    CMoreViewItem(int type, std::string title, std::string imageName, bool hasDetailIcon)
        : m_type(type),
          m_title(std::move(title)),
          m_image(imageName.empty() ? nullptr : UIImage::imageNamed(imageName)),
          m_hasDetailIcon(hasDetailIcon) {}

    bool hasDetailIcon() const { return m_hasDetailIcon; }
    void setHasDetailIcon(bool has) { m_hasDetailIcon = has; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& subTitle() const { return m_subTitle; }
    void setSubTitle(std::string subTitle) { m_subTitle = std::move(subTitle); }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }

private:
    int m_type;
    std::string m_title;
    std::string m_subTitle;
    std::shared_ptr<UIImage> m_image;
    bool m_hasDetailIcon;
};
