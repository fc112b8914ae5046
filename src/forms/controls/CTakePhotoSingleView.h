#pragma once
// The photo area of a take-photo control that holds one photo: the photo fills the area; a new
// photo replaces it.

#include "CTakePhotoView.h"

class CTakePhotoSingleView : public CTakePhotoView {
public:
    CTakePhotoSingleView(CGRect frame, std::vector<std::string> imagePaths, int limitNum,
                         int takeMode);
    std::string className() const override { return "CTakePhotoSingleView"; }

    void replaceImageWithPath(const std::string& path, int index) override;
    void addImageWithPath(const std::string& path) override;
    void delImageAtIndex(int index) override;
    void delAllImage() override;
    std::shared_ptr<UIView> cellViewAtIndex(int index) override;
    void previewImageBtnClick();

    const std::shared_ptr<UIImageView>& m_previewImage() const { return m_photo; }

private:
    std::shared_ptr<UIButton> m_previewButton;
    std::shared_ptr<UIImageView> m_photo;
};
