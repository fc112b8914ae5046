/*
 * Implements the take-photo form control. It sizes a titled content area, chooses a single or
 * multi photo view by the attribute's photo limit, and routes the camera, album, photo browser,
 * action sheet and alerts back to itself. Chosen images are resized and watermarked on a
 * background queue, then on the main thread saved as JPEG under the temp folder and either
 * appended or swapped into the photo at m_current, as m_adding decides. With positioning on, each
 * saved photo asks for a coordinate and then an address, and both are matched back to the photo by
 * its file path. Most edits end in valueChanged, which tells the inner delegate and may raise the
 * change event.
 */
#include "CTakePhotoRT.h"

#include <cmath>
#include <cstdio>

#include "CAlertView.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CGUID.h"
#include "CImagePreviewBrowser.h"
#include "CRichTextModalPresenter.h"
#include "CServiceTime.h"
#include "CSwitchViewParam.h"
#include "CVclClass.h"
#include "CViewBaseViewController.h"
#include "FileManager.h"
#include "NSStringDrawing.h"
#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIScreen.h"

namespace {

// Looked up by name through CVclClass::named when the map screen is opened.
constexpr const char* kTakePhotoMapScreen = "CRichTextMapViewController";

// The characters of a UTF-8 text, each as its own bytes.
std::vector<std::string> takePhotoCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The byte count comes from the UTF-8 lead byte: under 0x80 gives 1, a top pattern 110
        // gives 2, 1110 gives 3, anything else 4. For example, 0xE4 shifted right by 4 is 14, so 3
        // bytes.
        const size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

bool takePhotoQuarterTurned(UIImageOrientation o) {
    // True for the four left and right orientations, whose stored pixels are a quarter turn from
    // how the picture displays.
    return o == UIImageOrientation::Left || o == UIImageOrientation::Right ||
           o == UIImageOrientation::LeftMirrored || o == UIImageOrientation::RightMirrored;
}

}  // namespace

CTakePhotoRT::CTakePhotoRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                           std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    CGRect content = CreateTitleWithType(kTitleAbove);
    // The content height follows from the preview browser's height for this width plus a fixed 40,
    // and the control's frame ends 10 below the content.
    content.size.height = contentAreaHeightForWidth(content.size.width);
    setContentFrame(content);
    CGRect bounds = this->frame();
    bounds.size.height = CGRectGetMaxY(content) + 10;
    setFrame(bounds);
    const auto att = m_att();
    // Without an attribute the control defaults to one photo and take mode 1; a limit of exactly 1
    // gives the single view, anything else the multi view.
    const int limit = att ? att->m_nPhotoNumLimit() : 1;
    const int mode = att ? att->takeMode() : 1;
    const auto paths = att ? att->allPhotoPath() : std::vector<std::string>{};
    if (limit == 1)
        m_view = std::make_shared<CTakePhotoSingleView>(content, paths, 1, mode);
    else
        m_view = std::make_shared<CTakePhotoMultiView>(content, paths, limit, mode);
    addSubview(m_view);
    UIAlertViewDelegate::setResponds({UIAlertViewDelegateOp::ClickedButton});
    UIActionSheetDelegate::setResponds({UIActionSheetDelegateOp::ClickedButton});
    UIImagePickerControllerDelegate::setResponds(
        {UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
         UIImagePickerControllerDelegateOp::DidCancel});
    AlbumPickerDelegate::setResponds(
        {AlbumPickerDelegateOp::DidFinishPicking, AlbumPickerDelegateOp::DidCancel});
    CPhotoBrowserViewControllerDelegate::setResponds(
        {CPhotoBrowserViewControllerDelegateOp::RetakePhotoAtIndex,
         CPhotoBrowserViewControllerDelegateOp::DelPhotoAtIndex,
         CPhotoBrowserViewControllerDelegateOp::UpdatePhotoAtIndex,
         CPhotoBrowserViewControllerDelegateOp::UpdateRemarkAtIndex,
         CPhotoBrowserViewControllerDelegateOp::DidMoveToPhotoAtIndex});
}

CTakePhotoRT::~CTakePhotoRT() {
    // The positioning requests are cancelled only when didCreate has set the receiver. The
    // pickers' delegates are cleared so that neither calls back into a destroyed control.
    if (m_receiverMade) {
        CPositioningHelper::cancelGetCoordWithReceiver(m_receiver);
        CPositioningHelper::cancelGetAddrWithReceiver(m_receiver);
    }
    if (m_camera) m_camera->setDelegate({});
    if (m_album) m_album->setDelegate({});
}

void CTakePhotoRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The shared pointer exists only after creation, so every delegate link that needs it is made
    // here rather than in the constructor.
    const auto self = sharedSelf();
    m_receiver = self;
    m_receiverMade = true;
    m_view->setM_delegate(self);
    m_view->m_infoBar()->setM_delegate(self);
    if (const auto multi = std::dynamic_pointer_cast<CTakePhotoMultiView>(m_view))
        multi->attachStrip();
    if (const auto att = m_att(); att && att->photoCount() > 0)
        updateInfoBarWithInfo(att->photoAtIndex(0));
}

std::shared_ptr<CTakePhotoRT> CTakePhotoRT::sharedSelf() {
    return std::dynamic_pointer_cast<CTakePhotoRT>(sharedCtrl());
}

CGFloat CTakePhotoRT::contentAreaHeightForWidth(CGFloat width) {
    return CImagePreviewBrowser::heightForWidth(width) + 10 + 30;
}

std::shared_ptr<CTakePhotoRTAtt> CTakePhotoRT::m_att() const {
    return std::dynamic_pointer_cast<CTakePhotoRTAtt>(CRichTextUnitCtrl::m_att());
}

std::shared_ptr<UIViewController> CTakePhotoRT::presenter() {
    return CRichTextModalPresenter::presenterFor(m_delegate());
}

void CTakePhotoRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // The view is emptied and refilled from the attribute's paths; the info bar then shows the
    // first photo.
    m_view->delAllImage();
    const auto att = m_att();
    if (!att || att->photoCount() == 0) return;
    updateInfoBarWithInfo(att->photoAtIndex(0));
    for (const auto& path : att->allPhotoPath()) m_view->addImageWithPath(path);
}

// ---- Taking -------------------------------------------------------------------------------

void CTakePhotoRT::takePhotoViewDidClickTakePhotoBtn(CTakePhotoView& /*view*/) {
    const auto att = m_att();
    const int mode = att ? att->takeMode() : 1;
    // Mode 3 offers both sources through an action sheet, mode 1 goes straight to the camera, and
    // every other mode opens the album.
    if (mode == 3) {
        m_sheet =
            std::make_shared<UIActionSheet>(std::string(), sharedSelf(), "取消", std::string(),
                                            std::vector<std::string>{"拍照", "从手机相册选择"});
        auto* window = UIApplication::sharedApplication()->keyWindow();
        // The sheet shows in the key window, or in this control when there is none.
        m_sheet->showInView(window ? static_cast<UIView*>(window) : this);
    } else if (mode == 1) {
        takePhotoFromCamera();
    } else {
        takePhotoFromAlbum();
    }
}

void CTakePhotoRT::actionSheet(UIActionSheet& /*sheet*/, long clickedButtonIndex) {
    // Button 0 is the camera and 1 the album; any other index, such as cancel, does nothing.
    m_sheet.reset();
    if (clickedButtonIndex == 0) takePhotoFromCamera();
    if (clickedButtonIndex == 1) takePhotoFromAlbum();
}

void CTakePhotoRT::takePhotoFromCamera() {
    // m_adding makes the resulting photo be appended rather than replace the one at m_current.
    m_adding = true;
    takePhotoWithViewController(presenter());
}

void CTakePhotoRT::takePhotoWithViewController(const std::shared_ptr<UIViewController>& from) {
    // Nothing is presented when there is no presenting screen or the device has no camera.
    if (!from ||
        !UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera))
        return;
    m_camera = std::make_shared<UIImagePickerController>();
    m_camera->setSourceType(UIImagePickerControllerSourceType::Camera);
    m_camera->setDelegate(sharedSelf());
    from->presentViewController(m_camera, true);
}

void CTakePhotoRT::imagePickerController(UIImagePickerController& picker, const Dictionary& info) {
    // The image is taken before dismissing; processing starts only once the dismissal completes
    // and the control is still alive. counted false means no per-image progress text.
    const auto image = info.get(UIImagePickerControllerOriginalImage).objectAs<UIImage>();
    const std::weak_ptr<CTakePhotoRT> weak = sharedSelf();
    picker.dismissViewControllerAnimated(true, [weak, image] {
        const auto control = weak.lock();
        if (!control) return;
        control->m_camera.reset();
        if (image) control->takePhotoFinishWithImages({image}, false);
    });
}

void CTakePhotoRT::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    m_adding = false;
    picker.dismissViewControllerAnimated(true);
    m_camera.reset();
}

void CTakePhotoRT::takePhotoFromAlbum() {
    m_adding = true;
    const auto att = m_att();
    const int limit = att ? att->m_nPhotoNumLimit() : 1;
    const int count = att ? static_cast<int>(att->photoCount()) : 0;
    m_album = std::make_shared<AlbumPickerController>();
    // The album allows only the photos still missing, so a limit of 9 with 4 taken allows 5. The
    // status bar stays hidden while it is up and is restored on cancel or finish.
    m_album->setMaximumCount(limit - count);
    m_album->setColumns(3);
    m_album->setDelegate(sharedSelf());
    UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Slide);
    if (const auto from = presenter()) from->presentViewController(m_album, true);
}

void CTakePhotoRT::albumPickerDidCancel(AlbumPickerController& picker) {
    m_adding = false;
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
    picker.dismissViewControllerAnimated(true);
    m_album.reset();
}

void CTakePhotoRT::albumPickerDidFinishPicking(
    AlbumPickerController& picker, const std::vector<std::shared_ptr<UIImage>>& images) {
    m_adding = true;
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
    const std::weak_ptr<CTakePhotoRT> weak = sharedSelf();
    picker.dismissViewControllerAnimated(true, [weak, images] {
        // counted true makes the wait panel count through the batch.
        if (const auto control = weak.lock()) control->takePhotoFinishWithImages(images, true);
    });
    m_album.reset();
}

void CTakePhotoRT::takePhotoFinishWithImages(std::vector<std::shared_ptr<UIImage>> images,
                                             bool counted) {
    // The resolution, watermark and panel are read on the main thread before the background work
    // starts, so the queue never touches the attribute.
    const std::weak_ptr<CTakePhotoRT> weak = sharedSelf();
    const auto att = m_att();
    if (!att) return;
    const CGSize resolution = att->resolution();
    // The watermark's page values are read here, on the main thread.
    const auto watermark = att->packageWatermark();
    // The wait panel is the form screen's own (the event delegate), over its content; it takes
    // calls from any thread. A delegate that is no screen shows none.
    const auto panel = std::dynamic_pointer_cast<CViewBaseViewController>(m_delegate().lock());
    dispatchGlobalQueueAsync(
        [weak, images = std::move(images), resolution, watermark, panel, counted] {
            if (panel) panel->beginProgressViewPanel(kProcessingText);
            for (size_t i = 0; i < images.size(); ++i) {
                if (panel && counted)
                    panel->setProgressViewPanelText(std::string(kProcessingText) + ":" +
                                                    std::to_string(i + 1) + "//" +
                                                    std::to_string(images.size()));
                const auto processed = processImageWithWatermark(images[i], resolution, watermark);
                // Undecodable pictures are skipped.
                if (!processed) continue;
                // A synchronous hop hands each picture to processImageComplete in order, one at a
                // time, before the next one is processed.
                dispatchMainQueueSync([weak, processed] {
                    if (const auto control = weak.lock()) control->processImageComplete(processed);
                });
            }
            if (panel) panel->endProgressViewPanel();
            // The batch's event is raised here, after the panel closed; the form screen takes
            // events from any thread. The control is let go on the main thread.
            if (auto control = weak.lock()) {
                control->TriggerSpecila1Event();
                // Moving the last strong reference into an empty main-queue block means that, if
                // it is the last owner, the control is destroyed when that block is released
                // there.
                dispatchMainQueueAsync([held = std::move(control)] {});
            }
        });
}

std::shared_ptr<UIImage> CTakePhotoRT::processImage(const std::shared_ptr<UIImage>& image) const {
    const auto att = m_att();
    return processImageWithWatermark(image, att ? att->resolution() : CGSizeZero,
                                     att ? att->packageWatermark() : std::nullopt);
}

std::shared_ptr<UIImage> CTakePhotoRT::processImageWithWatermark(
    const std::shared_ptr<UIImage>& image, CGSize resolution,
    const std::optional<std::string>& watermark) {
    // Null or zero-sized pictures yield null.
    if (!image || image->size().width <= 0 || image->size().height <= 0) return nullptr;
    CGSize target = image->size();
    if (resolution.width != 0 && resolution.height != 0) {
        // With both resolution values non-zero, a quarter-turned picture gets width =
        // resolution.width, and any other gets them swapped; for a resolution of 1280×960, an
        // upright picture becomes 960×1280.
        target = takePhotoQuarterTurned(image->imageOrientation())
                     ? CGSizeMake(resolution.width, resolution.height)
                     : CGSizeMake(resolution.height, resolution.width);
    }
    const CGFloat W = target.width, H = target.height;
    // The context is opaque at scale 1, so the output has exactly target's pixel size.
    UIGraphicsBeginImageContextWithOptions(target, true, 1);
    image->drawInRect(CGRectMake(0, 0, W, H));
    // The font scales as 20 points per 480 pixels of width: W = 960 gives 40, while W under 24
    // gives 0.
    const int fontSize = static_cast<int>(std::floor(W / 480 * 20));
    // A picture too narrow for a readable font gets no watermark.
    if (watermark && !watermark->empty() && fontSize > 0) {
        const auto font = UIFont::systemFontOfSize(fontSize);
        UIColor::redColor()->setFill();
        const CGSize whole = NSStringExtend::stringSizeWithFont(*watermark, font);
        const CGFloat h = whole.height;
        std::vector<std::string> lines(1);
        CGFloat used = 0;
        for (const auto& ch : takePhotoCharacters(*watermark)) {
            const CGFloat w = NSStringExtend::stringSizeWithFont(ch, font).width;
            // Characters are wrapped so no line exceeds half the width less 5, though each line
            // takes at least one character, whatever its width.
            if (!lines.back().empty() && used + w > W / 2 - 5) {
                lines.emplace_back();
                used = 0;
            }
            lines.back() += ch;
            used += w;
        }
        if (lines.size() == 1) {
            // A single line is drawn right-aligned in the bottom-right corner at its full measured
            // width.
            drawStringInRect(*watermark, CGRectMake(W - whole.width, H - h, whole.width, h), *font,
                             LineBreakMode::Clip, NSTextAlignment::Right);
        } else {
            for (size_t i = 0; i < lines.size(); ++i) {
                const CGFloat y = H - h * static_cast<CGFloat>(lines.size() - i);
                drawStringInRect(lines[i], CGRectMake(W / 2, y, W / 2, h), *font,
                                 LineBreakMode::Clip, NSTextAlignment::Left);
            }
        }
    }
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

bool CTakePhotoRT::writeJpeg(const std::shared_ptr<UIImage>& image, const std::string& path) {
    const Data bytes = UIImageJPEGRepresentation(*image, kJpegQuality);
    // Written atomically: a failed write leaves no partial file, and an old file stays whole.
    return !bytes.empty() && FileManager::writeFile(bytes, path, true);
}

void CTakePhotoRT::processImageComplete(const std::shared_ptr<UIImage>& image) {
    const auto att = m_att();
    if (!att || !image) return;
    // A photo is appended when m_adding is set or the list is empty; otherwise the photo at
    // m_current is replaced, and the method stops if there is none.
    const bool adding = m_adding || att->photoCount() == 0;
    std::shared_ptr<CPhotoInfo> photo;
    if (!adding) {
        photo = att->photoAtIndex(static_cast<size_t>(m_current));
        if (!photo) return;
    }
    std::string folder = CFileHelper::getTempPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Each save gets a fresh GUID name under the temp folder, so a retaken photo gets a new path.
    const std::string path = folder + CGUID::GUIDLowString() + ".jpg";
    // A picture that could not be saved is no photo: the list, the view and the value stay as
    // they were, and the person is told.
    if (!writeJpeg(image, path)) {
        UIAlertViewExtend::showErrorMsg(kSaveFailedText);
        return;
    }
    if (adding) {
        photo = std::make_shared<CPhotoInfo>();
        att->addPhoto(photo);
        // m_current points at the appended photo, which is the last in the list.
        m_current = static_cast<int>(att->photoCount()) - 1;
    }
    photo->setM_szPath(path);
    photo->setM_llSize(CFileHelper::getFileSize(path));
    photo->setM_date(CServiceTime::date());
    // The view is told to add or to replace according to m_adding alone.
    if (m_adding) {
        m_view->addImageWithPath(path);
    } else {
        m_view->replaceImageWithPath(path, m_current);
    }
    // Only the multi view scrolls its strip to the new or retaken photo.
    if (std::dynamic_pointer_cast<CTakePhotoMultiView>(m_view)) m_view->moveToIndex(m_current);
    if (att->m_bPositioningEnable()) {
        // A retaken photo keeps its coordinate until the new one comes.
        photo->setM_szAddr("");
        const bool asked = CPositioningHelper::getCoordWithReceiver(sharedSelf(), Value(path));
        // The photo is marked locating when the request was accepted and failed when it was not;
        // the path is passed along so the results can find this photo.
        photo->setM_positionState(asked ? CPhotoInfo::kPositionLocating
                                        : CPhotoInfo::kPositionFailed);
    } else {
        photo->setM_positionState(CPhotoInfo::kPositionNone);
    }
    updateInfoBarWithInfo(photo);
    valueChanged(true);
    // An open browser reloads just the affected page.
    if (m_browser)
        m_browser->photoBrowserView()->reloadImageAtIndex(static_cast<unsigned>(m_current));
    // When auto edit is on, a newly added photo opens straight in the browser.
    if (m_adding && att->m_bAutoEdit()) takePhotoView(*m_view, m_current);
}

void CTakePhotoRT::valueChanged(bool changeEvent) {
    // The inner delegate hears GetText(0) only when it declared TextChanged; the change event
    // fires only when changeEvent is true, which address updates leave off.
    if (const auto inner =
            std::dynamic_pointer_cast<CTakePhotoRTDelegate>(m_ctrlinnerdelegate().lock());
        inner && inner->responds(CTakePhotoRTDelegateOp::TextChanged))
        inner->takePhotoRT(*this, GetText(0));
    if (changeEvent) TriggerChangeEvent();
}

std::shared_ptr<CPhotoInfo> CTakePhotoRT::getCurPhotoInfo() const {
    const auto att = m_att();
    // Null for a negative m_current or one past the list.
    return att && m_current >= 0 ? att->photoAtIndex(static_cast<size_t>(m_current)) : nullptr;
}

void CTakePhotoRT::showAddress(const std::shared_ptr<CPhotoInfo>& photo) {
    const auto& bar = m_view->m_infoBar();
    switch (photo->m_positionState()) {
        case CPhotoInfo::kPositionLocating:
            bar->setAddr(kLocatingText, CTakePhotoRTInfoBar::kLocating);
            break;
        case CPhotoInfo::kPositionFailed:
            bar->setAddr(kFailedText, CTakePhotoRTInfoBar::kFailed);
            break;
        default:
            // In the default state an address shows only when latitude and longitude are both
            // non-zero; otherwise the bar's address is left as it was.
            if (photo->m_coordinate().latitude != 0 && photo->m_coordinate().longitude != 0)
                bar->setAddr(photo->m_szAddr().empty() ? kNoAddressText : photo->m_szAddr(),
                             CTakePhotoRTInfoBar::kLocated);
            break;
    }
}

void CTakePhotoRT::updateInfoBarWithInfo(const std::shared_ptr<CPhotoInfo>& photo) {
    const auto att = m_att();
    if (!photo || !att) return;
    char info[64];
    const double kb = static_cast<double>(photo->m_llSize()) / 1024.0;
    // A single-photo control shows only the size, e.g. "12.3kb". Otherwise the photo's 1-based
    // position is found by pointer identity, so the second of three at 51200 bytes reads "2/3
    // 50.0kb", with 0 when it is not in the list.
    if (att->m_nPhotoNumLimit() == 1) {
        std::snprintf(info, sizeof info, "%.1fkb", kb);
    } else {
        int position = 0;
        const auto photos = att->m_arPhotoInfo();
        for (size_t i = 0; i < photos.size(); ++i)
            if (photos[i] == photo) position = static_cast<int>(i) + 1;
        std::snprintf(info, sizeof info, "%d/%d %.1fkb", position, static_cast<int>(photos.size()),
                      kb);
    }
    m_view->m_infoBar()->setInfo(info);
    showAddress(photo);
}

void CTakePhotoRT::takePhotoViewScrollTo(CTakePhotoView& /*view*/, int index) {
    // Scrolling the strip moves m_current, and with it the photo the info bar, map and browser act
    // on.
    m_current = index;
    updateInfoBarWithInfo(getCurPhotoInfo());
}

// ---- Locations ------------------------------------------------------------------------------

int CTakePhotoRT::indexOfPhotoPath(const std::string& path) const {
    const auto att = m_att();
    // The path is what ties a location result to its photo. A deleted photo, or one retaken under
    // a new path, gives −1, so its late results are dropped.
    if (!att || path.empty()) return -1;
    const auto paths = att->allPhotoPath();
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return static_cast<int>(i);
    return -1;
}

void CTakePhotoRT::positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord,
                                                const Value& userInfo, const NSErrorPtr& error) {
    const int index = indexOfPhotoPath(userInfo.stringValue());
    if (index < 0) return;
    const auto photo = m_att()->photoAtIndex(static_cast<size_t>(index));
    // On error the photo is marked failed; the info bar changes only when that photo is the
    // current one.
    if (error) {
        photo->setM_positionState(CPhotoInfo::kPositionFailed);
        if (index == m_current) showAddress(photo);
        return;
    }
    // The info bar keeps saying "locating" until the address comes.
    photo->setM_coordinate(coord);
    photo->setM_positionState(CPhotoInfo::kPositionLocated);
    // The address is asked for with the same path, so the second result finds the photo the same
    // way.
    CPositioningHelper::getAddrWithReceiver(sharedSelf(), coord, userInfo);
}

void CTakePhotoRT::positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& result,
                                               const Value& userInfo, const NSErrorPtr& /*error*/) {
    const int index = indexOfPhotoPath(userInfo.stringValue());
    if (index < 0) return;
    const auto photo = m_att()->photoAtIndex(static_cast<size_t>(index));
    // An empty or missing result leaves any earlier address in place, and an address error is not
    // told apart from success.
    if (result && !result->strAddr().empty()) photo->setM_szAddr(result->strAddr());
    if (index == m_current) showAddress(photo);
    // The inner delegate hears the new text, but no change event is raised for an address.
    valueChanged(false);
}

void CTakePhotoRT::infoBarAddrBtnClicked() {
    openMapForCurrentPhoto();
}

void CTakePhotoRT::openMapForCurrentPhoto() {
    const auto photo = getCurPhotoInfo();
    const auto* mapClass = CVclClass::named(kTakePhotoMapScreen);
    if (!photo || !mapClass) return;
    auto param = std::make_shared<CSwitchViewParam>();
    // The map is given the position as 32-bit floats.
    param->qdParam()->addKey(Value("1"), Value(static_cast<float>(photo->m_coordinate().latitude)));
    param->qdParam()->addKey(Value("2"),
                             Value(static_cast<float>(photo->m_coordinate().longitude)));
    param->qdParam()->addKey(Value("3"), Value(false));
    param->qdParam()->addKey(Value("4"),
                             Value(photo->m_szAddr().empty() ? kUnknownPlace : photo->m_szAddr()));
    auto screen = mapClass->make(UIScreen::mainScreen()->bounds(), param);
    auto* map = dynamic_cast<CRichTextMapScreen*>(screen.get());
    // Nothing is presented unless the created screen is a CRichTextMapScreen that can report back.
    if (!screen || !map) return;
    map->setM_delegate(sharedSelf());
    if (const auto from = presenter()) from->presentViewController(screen, true);
}

void CTakePhotoRT::richTextMapViewController(UIViewController& /*screen*/,
                                             CLLocationCoordinate2D coord,
                                             const std::string& addr) {
    const auto photo = getCurPhotoInfo();
    if (!photo) return;
    // The place chosen on the map overwrites the current photo's coordinate and address, and the
    // bar shows it as located.
    photo->setM_coordinate(coord);
    photo->setM_szAddr(addr);
    m_view->m_infoBar()->setAddr(addr.empty() ? kNoAddressText : photo->m_szAddr(),
                                 CTakePhotoRTInfoBar::kLocated);
}

// ---- The photo browser ----------------------------------------------------------------------

void CTakePhotoRT::takePhotoView(CTakePhotoView& view, int didClickImageAtIndex) {
    // The browser is built on first use and kept until it has been dismissed; the tapped cell
    // anchors the opening transition.
    if (!m_browser) {
        m_browser = std::make_shared<CPhotoBrowserViewController>();
        m_browser->setDelegate(sharedSelf());
    }
    m_current = didClickImageAtIndex;
    const auto cell = view.cellViewAtIndex(didClickImageAtIndex);
    m_browser->showWithAnchorView(cell.get(), static_cast<unsigned>(didClickImageAtIndex), nullptr);
}

unsigned CTakePhotoRT::numberOfPhotoForPhotoBrowserViewController(CPhotoBrowserViewController&) {
    const auto att = m_att();
    return att ? static_cast<unsigned>(att->photoCount()) : 0;
}

std::shared_ptr<CPhotoBrowserViewCellInfo> CTakePhotoRT::photoBrowserViewControllerCellInfoAtIndex(
    CPhotoBrowserViewController&, unsigned index) {
    auto info = std::make_shared<CPhotoBrowserViewCellInfo>();
    const auto att = m_att();
    const auto photo = att ? att->photoAtIndex(index) : nullptr;
    // A missing photo yields an empty cell info; the image is loaded from its file only when a
    // path is set.
    if (!photo) return info;
    if (photo->m_szPath()) info->setImage(UIImage::imageWithContentsOfFile(*photo->m_szPath()));
    info->setRemark(photo->m_szRemark());
    return info;
}

void CTakePhotoRT::photoBrowserViewControllerNeedGetBack(CPhotoBrowserViewController& c) {
    const unsigned index = c.photoBrowserView()->curImageIndex();
    const auto cell = m_view->cellViewAtIndex(static_cast<int>(index));
    const std::weak_ptr<CTakePhotoRT> weak = sharedSelf();
    // The browser shrinks back onto the strip cell of the page it was on and is released once the
    // dismissal finishes.
    c.dismissWithAnchorView(cell.get(), [weak] {
        if (const auto control = weak.lock()) control->m_browser.reset();
    });
}

void CTakePhotoRT::photoBrowserViewControllerRetakePhotoAtIndex(CPhotoBrowserViewController&,
                                                                unsigned index) {
    m_current = static_cast<int>(index);
    m_alert = std::make_shared<UIAlertView>("警告", "重拍会清除涂鸦，保留备注信息！", sharedSelf(),
                                            "取消", std::vector<std::string>{"重拍"});
    // The confirmed action waits in m_action until the alert answers.
    m_action = [this] { retakeCurPhoto(); };
    m_alert->show();
}

void CTakePhotoRT::photoBrowserViewControllerDelPhotoAtIndex(CPhotoBrowserViewController&,
                                                             unsigned index) {
    m_current = static_cast<int>(index);
    m_alert = std::make_shared<UIAlertView>("警告", "将删除图片，涂鸦，备注信息！", sharedSelf(),
                                            "取消", std::vector<std::string>{"删除"});
    m_action = [this] { deleteCurPhoto(); };
    m_alert->show();
}

void CTakePhotoRT::alertView(UIAlertView& /*alert*/, long clickedButtonIndex) {
    // The action is taken out and cleared before it runs, so the alert state is reset first. Only
    // button 1 runs it; any other button discards it.
    auto action = std::move(m_action);
    m_action = nullptr;
    m_alert.reset();
    if (clickedButtonIndex == 1 && action) action();
}

void CTakePhotoRT::retakeCurPhoto() {
    // m_adding false makes the new picture replace the photo at m_current; the camera opens over
    // the browser when it is showing.
    m_adding = false;
    takePhotoWithViewController(m_browser ? std::static_pointer_cast<UIViewController>(m_browser)
                                          : presenter());
}

void CTakePhotoRT::deletePhotoAtIndex(int index) {
    const auto att = m_att();
    if (!att || index < 0 || index >= static_cast<int>(att->photoCount())) return;
    att->removePhotoAtIndex(static_cast<size_t>(index));
    m_view->delImageAtIndex(index);
    // m_current is kept in range: with 3 photos and m_current 2, deleting index 2 leaves it at 1,
    // and deleting the only photo leaves 0.
    if (m_current >= static_cast<int>(att->photoCount()))
        m_current = std::max(0, static_cast<int>(att->photoCount()) - 1);
    valueChanged(true);
}

void CTakePhotoRT::deleteCurPhoto() {
    // The index is saved before deletePhotoAtIndex can move m_current, so the browser deletes the
    // same page.
    const int index = m_current;
    deletePhotoAtIndex(index);
    if (m_browser) m_browser->photoBrowserView()->deleteImageAtIndex(static_cast<unsigned>(index));
}

void CTakePhotoRT::photoBrowserViewControllerUpdatePhotoAtIndex(CPhotoBrowserViewController&,
                                                                unsigned index,
                                                                std::shared_ptr<UIImage> image) {
    const auto att = m_att();
    const auto photo = att ? att->photoAtIndex(index) : nullptr;
    if (!photo || !photo->m_szPath() || !image) return;
    // A failed write keeps the old picture, whole, and changes nothing.
    if (!writeJpeg(image, *photo->m_szPath())) {
        UIAlertViewExtend::showErrorMsg(kSaveFailedText);
        return;
    }
    photo->setM_llSize(CFileHelper::getFileSize(*photo->m_szPath()));
    m_view->replaceImageWithPath(*photo->m_szPath(), static_cast<int>(index));
    updateInfoBarWithInfo(photo);
    valueChanged(true);
}

void CTakePhotoRT::photoBrowserViewControllerUpdateRemarkAtIndex(CPhotoBrowserViewController&,
                                                                 unsigned index,
                                                                 const std::string& remark) {
    const auto att = m_att();
    const auto photo = att ? att->photoAtIndex(index) : nullptr;
    if (!photo) return;
    // A remark change has no effect on the file or the views; it only changes the value.
    photo->setM_szRemark(remark);
    valueChanged(true);
}

void CTakePhotoRT::photoBrowserViewControllerDidMoveToPhotoAtIndex(CPhotoBrowserViewController&,
                                                                   unsigned index) {
    // Paging in the browser keeps the strip and the info bar on the same photo.
    m_current = static_cast<int>(index);
    m_view->moveToIndex(m_current);
    updateInfoBarWithInfo(getCurPhotoInfo());
}
