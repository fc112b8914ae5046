#pragma once
// What the take-photo views and their info bar tell the take-photo control.

class CTakePhotoView;

class CTakePhotoRTInfoBarDelegate {
public:
    virtual ~CTakePhotoRTInfoBarDelegate() = default;
    // The map button of the info bar was tapped.
    virtual void infoBarAddrBtnClicked() = 0;
};

class CTakePhotoViewDelegate : public CTakePhotoRTInfoBarDelegate {
public:
    virtual void takePhotoView(CTakePhotoView& view, int didClickImageAtIndex) = 0;
    virtual void takePhotoViewDidClickTakePhotoBtn(CTakePhotoView& view) = 0;
    virtual void takePhotoViewScrollTo(CTakePhotoView& view, int index) = 0;
};
