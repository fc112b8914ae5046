#pragma once
// The take-photo control of a form page: takes pictures with the camera or picks them from
// the album, scales them to the form's resolution, stamps the watermark, saves them as JPEG in
// the temporary folder, locates each new photo and looks up its address, shows them in a single
// or a multiple view, and opens the photo browser to view, retake, doodle, sign, remark and
// delete them. The photos and the value live in the attribute.
//
// Pictures are processed on a global queue one after another; saving and every change of the
// list and the views happen on the main queue. Location answers carry the photo's file path, so
// an answer for a photo that was deleted or retaken changes nothing, and the info bar shows an
// answer only when its photo is the current one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlbumPickerController.h"
#include "CPhotoBrowserViewController.h"
#include "CPositioningHelper.h"
#include "CRichTextMapViewControllerDelegate.h"
#include "CRichTextUnitCtrl.h"
#include "CTakePhotoMultiView.h"
#include "CTakePhotoRTAtt.h"
#include "CTakePhotoRTDelegate.h"
#include "CTakePhotoSingleView.h"
#include "UIActionSheet.h"
#include "UIAlertView.h"
#include "UIImagePickerController.h"

class CTakePhotoRT : public CRichTextUnitCtrl,
                     public CTakePhotoViewDelegate,
                     public UIImagePickerControllerDelegate,
                     public AlbumPickerDelegate,
                     public CPositioningHelperDelegate,
                     public CRichTextMapViewControllerDelegate,
                     public CPhotoBrowserViewControllerDelegate,
                     public UIActionSheetDelegate,
                     public UIAlertViewDelegate {
public:
    static constexpr const char* kProcessingText = "正在处理图片";
    static constexpr const char* kLocatingText = "定位中，请稍后......";
    static constexpr const char* kFailedText = "定位失败，请重新拍照获取定位！";
    static constexpr const char* kNoAddressText = "定位成功，没有与之匹配的地址信息！";
    static constexpr const char* kUnknownPlace = "未知地点";
    static constexpr const char* kSaveFailedText = "图片保存失败，请检查存储空间后重试";
    static constexpr double kJpegQuality = 0.4;

    CTakePhotoRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CTakePhotoRT() override;
    std::string className() const override { return "CTakePhotoRT"; }
    void didCreate() override;

    static CGFloat contentAreaHeightForWidth(CGFloat width);
    std::shared_ptr<CTakePhotoRTAtt> m_att() const;
    void SetText(const std::optional<std::string>& text, int type) override;

    // ---- Taking ----
    void takePhotoViewDidClickTakePhotoBtn(CTakePhotoView& view) override;
    void takePhotoView(CTakePhotoView& view, int didClickImageAtIndex) override;
    void takePhotoViewScrollTo(CTakePhotoView& view, int index) override;
    void infoBarAddrBtnClicked() override;
    void actionSheet(UIActionSheet& sheet, long clickedButtonIndex) override;
    void takePhotoFromCamera();
    void takePhotoWithViewController(const std::shared_ptr<UIViewController>& presenter);
    void imagePickerController(UIImagePickerController& picker, const Dictionary& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void takePhotoFromAlbum();
    void albumPickerDidFinishPicking(AlbumPickerController& picker,
                                     const std::vector<std::shared_ptr<UIImage>>& images) override;
    void albumPickerDidCancel(AlbumPickerController& picker) override;
    // Processes the pictures off the main thread behind the wait panel, then fires special-1.
    // Album pictures show their position and count in the wait panel; a camera picture not.
    void takePhotoFinishWithImages(std::vector<std::shared_ptr<UIImage>> images, bool counted);
    // The picture scaled to the resolution (by its orientation) with the watermark (any thread).
    std::shared_ptr<UIImage> processImage(const std::shared_ptr<UIImage>& image) const;
    static std::shared_ptr<UIImage> processImageWithWatermark(
        const std::shared_ptr<UIImage>& image, CGSize resolution,
        const std::optional<std::string>& watermark);
    // Saves the picture as a new photo (adding) or over the current one (main thread).
    void processImageComplete(const std::shared_ptr<UIImage>& image);
    std::shared_ptr<CPhotoInfo> getCurPhotoInfo() const;
    void updateInfoBarWithInfo(const std::shared_ptr<CPhotoInfo>& photo);

    // ---- Locations ----
    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord, const Value& userInfo,
                                      const NSErrorPtr& error) override;
    void positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& result,
                                     const Value& userInfo, const NSErrorPtr& error) override;
    void richTextMapViewController(UIViewController& screen, CLLocationCoordinate2D coord,
                                   const std::string& addr) override;

    // ---- The photo browser ----
    unsigned numberOfPhotoForPhotoBrowserViewController(CPhotoBrowserViewController& c) override;
    std::shared_ptr<CPhotoBrowserViewCellInfo> photoBrowserViewControllerCellInfoAtIndex(
        CPhotoBrowserViewController& c, unsigned index) override;
    void photoBrowserViewControllerNeedGetBack(CPhotoBrowserViewController& c) override;
    void photoBrowserViewControllerRetakePhotoAtIndex(CPhotoBrowserViewController& c,
                                                      unsigned index) override;
    void photoBrowserViewControllerDelPhotoAtIndex(CPhotoBrowserViewController& c,
                                                   unsigned index) override;
    void photoBrowserViewControllerUpdatePhotoAtIndex(CPhotoBrowserViewController& c,
                                                      unsigned index,
                                                      std::shared_ptr<UIImage> photo) override;
    void photoBrowserViewControllerUpdateRemarkAtIndex(CPhotoBrowserViewController& c,
                                                       unsigned index,
                                                       const std::string& remark) override;
    void photoBrowserViewControllerDidMoveToPhotoAtIndex(CPhotoBrowserViewController& c,
                                                         unsigned index) override;
    void alertView(UIAlertView& alert, long clickedButtonIndex) override;
    void retakeCurPhoto();
    void deletePhotoAtIndex(int index);
    void deleteCurPhoto();

    const std::shared_ptr<CTakePhotoView>& m_takePhotoView() const { return m_view; }
    int m_nCurImageIndex() const { return m_current; }
    bool m_isAddImage() const { return m_adding; }
    const std::shared_ptr<CPhotoBrowserViewController>& photoBrowserViewController() const {
        return m_browser;
    }
    const std::shared_ptr<UIActionSheet>& takeSheet() const { return m_sheet; }
    const std::shared_ptr<UIAlertView>& confirmAlert() const { return m_alert; }
    const std::weak_ptr<CTakePhotoRTResDelegate>& m_ppdelegate() const { return m_resDelegate; }
    void setM_ppdelegate(std::weak_ptr<CTakePhotoRTResDelegate> d) { m_resDelegate = std::move(d); }

private:
    std::shared_ptr<CTakePhotoRT> sharedSelf();
    std::shared_ptr<UIViewController> presenter();
    void valueChanged(bool changeEvent);
    int indexOfPhotoPath(const std::string& path) const;
    void showAddress(const std::shared_ptr<CPhotoInfo>& photo);
    void openMapForCurrentPhoto();
    // Saves the picture as JPEG at the path; false when it could not be written whole.
    static bool writeJpeg(const std::shared_ptr<UIImage>& image, const std::string& path);

    std::shared_ptr<CTakePhotoView> m_view;
    bool m_adding = false;
    int m_current = 0;
    std::function<void()> m_action;
    std::shared_ptr<AlbumPickerController> m_album;
    std::weak_ptr<CTakePhotoRTResDelegate> m_resDelegate;
    std::shared_ptr<CPhotoBrowserViewController> m_browser;
    std::shared_ptr<UIActionSheet> m_sheet;
    std::shared_ptr<UIAlertView> m_alert;
    std::shared_ptr<UIImagePickerController> m_camera;
    // This control as the receiver of its photos' location requests, to withdraw them.
    PositioningReceiver m_receiver;
    bool m_receiverMade = false;
};
