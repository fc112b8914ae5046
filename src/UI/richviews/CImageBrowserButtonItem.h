/*
 * Holds a toolbar button's caption and its two images. The constructor moves its three arguments
 * into members, and each setter replaces one of them. Nothing checks for an empty title or null
 * images, so whoever draws the button must handle them.
 */
#pragma once
// One button of the image browser's toolbar: a caption under it, its image and the image
// shown while it is pressed.

#include <memory>
#include <string>

#include "UIImage.h"
#include "Value.h"

class CImageBrowserButtonItem : public Object {
public:
    CImageBrowserButtonItem(std::string title, std::shared_ptr<UIImage> image,
                            std::shared_ptr<UIImage> selectedImage)
        : m_title(std::move(title)),
          m_image(std::move(image)),
          m_selectedImage(std::move(selectedImage)) {}
    // Same as the constructor, but returns the item in shared ownership through make_shared.
    static std::shared_ptr<CImageBrowserButtonItem> itemWithTitle(
        std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage) {
        return std::make_shared<CImageBrowserButtonItem>(std::move(title), std::move(image),
                                                         std::move(selectedImage));
    }

    // The name reported through the Object base.
    std::string className() const override { return "CImageBrowserButtonItem"; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    const std::shared_ptr<UIImage>& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<UIImage> image) { m_selectedImage = std::move(image); }

private:
    std::string m_title;
    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_selectedImage;
};
