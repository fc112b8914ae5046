#pragma once
// The photo area of a take-photo control: a large "take" area with its prompt while there is no
// photo, else the photos with the info bar along their bottom. The single and multiple views
// say how photos show; the view holds only their paths.

#include <memory>
#include <string>
#include <vector>

#include "CTakePhotoRTInfoBar.h"
#include "CTakePhotoViewDelegate.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"

class CTakePhotoView : public UIView {
public:
    static constexpr uint32_t kPromptColor = 0x98ADBF;
    static constexpr CGFloat kInfoBarHeight = 30;
    static constexpr double kFadeDuration = 0.3;

    CTakePhotoView(CGRect frame, std::vector<std::string> imagePaths, int limitNum, int takeMode);
    std::string className() const override { return "CTakePhotoView"; }

    void takePhotoButtonClecked();
    virtual int curImageIndex() const { return 0; }
    virtual void replaceImageWithPath(const std::string& /*path*/, int /*index*/) {}
    virtual void addImageWithPath(const std::string& /*path*/) {}
    virtual void delImageAtIndex(int /*index*/) {}
    virtual void delAllImage() {}
    virtual void moveToIndex(int /*index*/) {}
    virtual std::shared_ptr<UIView> cellViewAtIndex(int /*index*/) { return nullptr; }

    const std::weak_ptr<CTakePhotoViewDelegate>& m_delegate() const { return m_owner; }
    void setM_delegate(std::weak_ptr<CTakePhotoViewDelegate> d) { m_owner = std::move(d); }
    const std::shared_ptr<CTakePhotoRTInfoBar>& m_infoBar() const { return m_bar; }
    const std::shared_ptr<UIView>& m_takeView() const { return m_take; }
    const std::shared_ptr<UIView>& m_previewView() const { return m_preview; }
    const std::shared_ptr<UIImageView>& m_takePhotoImageView() const { return m_takeImage; }
    const std::shared_ptr<UILabel>& m_tipsLable() const { return m_tips; }
    const std::vector<std::string>& m_arImagePaths() const { return m_paths; }
    int m_limitNum() const { return m_limit; }

protected:
    std::vector<std::string> m_paths;
    int m_limit = 0;
    std::shared_ptr<UIView> m_take;
    std::shared_ptr<UIView> m_preview;
    std::shared_ptr<UIButton> m_takeButton;
    std::shared_ptr<UIImageView> m_takeImage;
    std::shared_ptr<UILabel> m_tips;
    std::shared_ptr<CTakePhotoRTInfoBar> m_bar;
    std::weak_ptr<CTakePhotoViewDelegate> m_owner;
};
