/*
 * Holds the three settings a group table applies to one group's background: an image, the insets
 * of the group's content within that image, and a corner radius. A delegate can hand one over for
 * each group, built with infoWithImage. CGroupTableView::reloadData passes the three values
 * straight to the group. A null result for a group means no background is set on that group, not
 * even the table's default.
 */
#pragma once
// The background of one group of a group table: a stretchable image, how far the group's
// content sits inside it and the content's corner radius.

#include <memory>
#include <string>

#include "Geometry.h"
#include "UIImage.h"
#include "Value.h"

class CGroupBackgroundInfo : public Object {
public:
    CGroupBackgroundInfo() = default;
    CGroupBackgroundInfo(std::shared_ptr<UIImage> image, UIEdgeInsets borderEdgeInsets,
                         CGFloat cornerRadius)
        : m_image(std::move(image)),
          m_borderEdgeInsets(borderEdgeInsets),
          m_cornerRadius(cornerRadius) {}

    // Builds a shared instance, the form in which a group table's delegate returns the info.
    static std::shared_ptr<CGroupBackgroundInfo> infoWithImage(std::shared_ptr<UIImage> image,
                                                               UIEdgeInsets borderEdgeInsets,
                                                               CGFloat cornerRadius) {
        return std::make_shared<CGroupBackgroundInfo>(std::move(image), borderEdgeInsets,
                                                      cornerRadius);
    }

    std::string className() const override { return "CGroupBackgroundInfo"; }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    UIEdgeInsets borderEdgeInsets() const { return m_borderEdgeInsets; }
    void setBorderEdgeInsets(UIEdgeInsets insets) { m_borderEdgeInsets = insets; }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius) { m_cornerRadius = radius; }

private:
    std::shared_ptr<UIImage> m_image;
    UIEdgeInsets m_borderEdgeInsets{};
    CGFloat m_cornerRadius = 0;
};
