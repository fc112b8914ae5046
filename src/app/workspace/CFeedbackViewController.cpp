/*
 * A feedback form: a type menu, a growing text view and a photo strip inside a scroll view,
 * submitted with "提交". uploadData hands the form to writeSubmission, which writes each photo as a
 * JPEG into the shared image folder with a .wsimage archive in a per-submission folder, then the
 * .wsdskv record and its .dskv copy, and returns the message that is then added to the send queue.
 * Any failed write, or a refused queue entry, removes the folder and the JPEGs again. Text height
 * changes and photo strip size changes move the strip and resize the scroll content. The keyboard
 * observer is added and removed with the screen's moves to and from the centre, and the destructor
 * removes it if still active.
 */
#include "CFeedbackViewController.h"

#include <algorithm>
#include <cmath>

#include "CActionSheetView.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CSendQueueManager.h"
#include "CServiceTime.h"
#include "CUploadFileObj.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "Keyboard.h"
#include "KeyedArchive.h"
#include "NSDateExtend.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UINotifications.h"
#include "UITextView.h"

namespace {

// Horizontal margin on each side; every row is the view width minus twice this.
constexpr CGFloat kFeedbackMargin = 15;

// The photo fitted within 640 x 960 (no side below one pixel) as a JPEG of quality 0.4.
Data feedbackJpeg(const std::shared_ptr<UIImage>& image) {
    // A missing or empty image gives empty Data, which writeSubmission treats as a failed photo.
    if (!image) return {};
    // Points times scale gives pixels: 320 x 480 points at scale 2 is 640 x 960.
    const CGSize pixels{image->size().width * image->scale(),
                        image->size().height * image->scale()};
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    CGSize fitted = UIImageExtend::caleFitImageSize(pixels, CGSize{640, 960});
    // Rounding with a floor of 1 keeps a very thin picture, fitted for example to 0.3 wide, from
    // scaling to zero width.
    fitted.width = std::max<CGFloat>(1, std::round(fitted.width));
    fitted.height = std::max<CGFloat>(1, std::round(fitted.height));
    auto scaled = UIImageExtend::imageFromImageScaledToSize(image, fitted);
    // A failed scale also yields empty Data.
    return scaled ? UIImageJPEGRepresentation(*scaled, 0.4) : Data{};
}

// Names are joined with "|": {"a.jpg", "b.jpg"} gives "a.jpg|b.jpg", and no names give an empty
// string.
std::string feedbackJoin(const std::vector<std::string>& names) {
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? "|" : "") + names[i];
    return joined;
}

}  // namespace

// Built once; the order matters because the selector's index picks the title in chosenType.
const std::vector<std::string>& CFeedbackViewController::typeTitles() {
    static const std::vector<std::string> titles = {"现有功能改进", "新功能建议", "程序报错",
                                                    "其他"};
    return titles;
}

// Each field becomes an item code and value pair; the pairs sit in the backup field of one unnamed
// row, and the record holds that single row under kDataSourceId.
std::shared_ptr<CDataSourceMessageInputObj> CFeedbackViewController::feedbackRecord(
    const Feedback& feedback) {
    ObjectArray<CDictionaryObj> items;
    auto item = [&items](const char* code, const std::string& name) {
        items.push_back(CDictionaryObj::InitWithItemcode(code, name));
    };
    item("qzsuggestionid", feedback.suggestionId);
    item("qzenterprisenumber", std::to_string(feedback.enterpriseNumber));
    item("qzusernumber", feedback.userNumber);
    item("qztypename", feedback.typeName);
    item("qzcontent", feedback.content);
    item("qzsubmittime", feedback.submitTime);
    // The remark is always empty and the system name fixed.
    item("qzremark", "");
    item("qzsystem", "kmora");
    item("qzimageurl", feedbackJoin(feedback.imageNames));
    auto row = CDictionaryObj::InitWithItemcode(std::string(), std::string());
    row->setArBackupfield(std::move(items));
    auto record = std::make_shared<CDataSourceMessageInputObj>();
    record->setSzDatasurceid(std::string(kDataSourceId));
    record->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    return record;
}

// The message always carries kEnterpriseNumber, message type 0 and target type 1; its extend id is
// stored both as bytes and as the lower-case string that names the files.
std::shared_ptr<CMessageInstanceObj> CFeedbackViewController::feedbackMessage(const _GUID& extendId,
                                                                              Date sendTime) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setSzTitle(std::string(kTitle));
    message->setExtendid(extendId);
    message->setSzExtendid(CGUID::GUIDLowStringWithGUIDBytes(extendId));
    message->setSendtime(sendTime);
    message->setNEnterprisenumber(kEnterpriseNumber);
    message->setNMessagetype(0);
    message->setNTargettype(1);
    return message;
}

// With userPath "/u" and extend id "x" this is "/u/ent/" followed by kEnterpriseNumber and
// "/historyaffair/x".
std::string CFeedbackViewController::submissionFolder(const std::string& userPath,
                                                      const std::string& extendId) {
    return userPath + "/ent/" + std::to_string(kEnterpriseNumber) + "/historyaffair/" + extendId;
}

std::string CFeedbackViewController::imageFolder(const std::string& userPath) {
    return userPath + "/ent/" + std::to_string(kEnterpriseNumber) + "/dsmultimedia/Image";
}

std::shared_ptr<CMessageInstanceObj> CFeedbackViewController::writeSubmission(
    const std::string& userPath, int32_t userEnterprise, const std::string& userNumber,
    const std::string& typeName, const std::string& content,
    const std::vector<std::shared_ptr<UIImage>>& images, Date serverTime,
    std::vector<std::string>* photoPaths) {
    // Returns null with nothing written when the user path is empty, and null after cleanup on any
    // failure; photoPaths is filled only on success.
    if (userPath.empty()) return nullptr;
    const _GUID extendId = CGUID::GUIDBytes();
    auto message = feedbackMessage(extendId, serverTime);
    const std::string extend = *message->szExtendid();
    const std::string folder = submissionFolder(userPath, extend);
    const std::string images_ = imageFolder(userPath);
    std::vector<std::string> written;  // the JPEGs, removed again on a failure
    // Cleanup removes the submission folder and every JPEG written so far; the shared image folder
    // itself stays.
    auto fail = [&](const std::string& what) -> std::shared_ptr<CMessageInstanceObj> {
        ConsoleLog::write("feedback: " + what + " could not be written; nothing queued");
        FileManager::removeItem(folder);
        for (const auto& path : written) FileManager::removeItem(path);
        return nullptr;
    };
    if (!FileManager::createDirectory(folder, true)) return fail(folder);
    std::vector<std::string> names;
    for (const auto& image : images) {
        // One GUID names both the photo's JPEG and its .wsimage archive.
        const std::string guid = CGUID::GUIDLowString();
        const std::string name = guid + ".jpg";
        const std::string path = images_ + "/" + name;
        const Data jpeg = feedbackJpeg(image);
        if (jpeg.empty()) return fail("a photo");
        // The image folder is created only when there is a photo to write.
        if (!FileManager::createDirectory(images_, true) ||
            !FileManager::writeFile(jpeg, path, true))
            return fail(path);
        // Recorded before the archive step, so a failed archive also removes this JPEG.
        written.push_back(path);
        auto file = std::make_shared<CUploadFileObj>();
        file->setSzFilename(name);
        file->setSzFullpath(path);
        file->setFormid(_GUID{});
        if (!KeyedArchiver::archiveRootObject(Value(file), folder + "/" + guid + ".wsimage"))
            return fail(guid + ".wsimage");
        names.push_back(name);
    }
    Feedback feedback;
    // The suggestion id is a new GUID of its own, separate from the message's extend id.
    feedback.suggestionId = CGUID::GUIDLowString();
    feedback.enterpriseNumber = userEnterprise;
    feedback.userNumber = userNumber;
    feedback.typeName = typeName;
    feedback.content = content;
    // The submit time is the server time passed in, not the device clock.
    feedback.submitTime = NSDateExtend::toStringDate(serverTime, "yyyy-MM-dd HH:mm:ss");
    feedback.imageNames = names;
    const std::string record = folder + "/" + extend + ".wsdskv";
    if (!KeyedArchiver::archiveRootObject(Value(feedbackRecord(feedback)), record))
        return fail(record);
    // The record is also kept as a .dskv copy; if the copy fails the whole submission is removed.
    if (!FileManager::copyItem(record, folder + "/" + extend + ".dskv")) return fail(record);
    if (photoPaths) *photoPaths = written;
    return message;
}

CFeedbackViewController::CFeedbackViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares the delegate callbacks this controller answers for the photo strip, text view,
    // camera and album picker.
    CImagePreviewDelegate::setResponds({CImagePreviewDelegateOp::DidClickTakeImageView,
                                        CImagePreviewDelegateOp::SizeChange,
                                        CImagePreviewDelegateOp::WillShowImageAtIndex,
                                        CImagePreviewDelegateOp::WillDeleteImageAtIndex});
    GrowingTextViewDelegate::setResponds(
        {GrowingTextViewDelegateOp::WillChangeHeight, GrowingTextViewDelegateOp::ShouldReturn});
    UIImagePickerControllerDelegate::setResponds(
        {UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
         UIImagePickerControllerDelegateOp::DidCancel});
    AlbumPickerDelegate::setResponds(
        {AlbumPickerDelegateOp::DidFinishPicking, AlbumPickerDelegateOp::DidCancel});
}

CFeedbackViewController::~CFeedbackViewController() {
    // Removes the keyboard observer only if it is still registered.
    if (m_observingKeyboard) removeKeyboardObserver();
}

std::shared_ptr<CFeedbackViewController> CFeedbackViewController::selfFeedback() {
    return std::static_pointer_cast<CFeedbackViewController>(self());
}

void CFeedbackViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value(kTitle), "返回", "提交");
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width - 2 * kFeedbackMargin;
    // The top inset and the matching negative offset start the content just below the navigation
    // bar.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    m_scrollView = std::make_shared<UIScrollView>(bounds);
    m_scrollView->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    m_scrollView->setContentOffset(CGPoint{0, -top});
    m_scrollView->setAlwaysBounceVertical(true);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    // Inserted at index 0 so the navigation bar stays above the scrolling content.
    view()->insertSubview(m_scrollView, 0);

    // Callbacks and delegates hold the controller weakly, so none of them keeps it alive.
    std::weak_ptr<CFeedbackViewController> weak = selfFeedback();
    // The type: one of four, the first chosen at start. Tapping it closes photo and text
    // editing before the button offers its menu of the types.
    m_typeSelector =
        std::make_shared<CDropDownSelectButton>(CGRectMake(kFeedbackMargin, 0, width, 50));
    m_typeSelector->setHasBorder(false);
    m_typeSelector->setArTitles(typeTitles());
    m_typeSelector->setSelectedIndex(0);
    m_typeSelector->setAccessibilityLabel("反馈类型");
    m_typeSelector->addTarget(this,
                              UIControlAction{"type",
                                              [weak](UIControl&, UIEvent*) {
                                                  auto me = weak.lock();
                                                  if (!me) return;
                                                  me->m_imagePicker->setEditing(false);
                                                  me->m_adviceTextView->resignFirstResponder();
                                              }},
                              UIControlEventTouchDown);
    m_scrollView->addSubview(m_typeSelector);
    auto line = std::make_shared<UIView>(CGRectMake(kFeedbackMargin, 50, width, 0.5));
    line->setBackgroundColor(UIColorExtend::colorWithHex(0xD2D8DF));
    m_scrollView->addSubview(line);

    m_adviceTextView =
        std::make_shared<GrowingTextView>(CGRectMake(kFeedbackMargin, 65, width, 20));
    m_adviceTextView->setPlaceholder("请填写您的意见反馈");
    m_adviceTextView->setAccessibilityLabel("请填写您的意见反馈");
    m_adviceTextView->setMinNumberOfLines(3);
    m_adviceTextView->setMaxNumberOfLines(10);
    m_adviceTextView->setReturnKeyType(UIReturnKeyDone);
    m_adviceTextView->setFont(UIFont::systemFontOfSize(14));
    m_adviceTextView->internalTextView().setTextColor(UIColorExtend::colorWithHex(0x494E56));
    m_adviceTextView->setBackgroundColor(UIColor::clearColor());
    m_adviceTextView->setDelegate(std::weak_ptr<GrowingTextViewDelegate>(weak.lock()));
    m_scrollView->addSubview(m_adviceTextView);

    const CGRect text = m_adviceTextView->frame();
    m_imagePicker = std::make_shared<CImagePreview>(
        CGRectMake(kFeedbackMargin, text.origin.y + text.size.height + 15, width, 10));
    m_imagePicker->setLimitImageNum(kMaxImages);
    m_imagePicker->setEditable(true);
    m_imagePicker->setDelegate(std::weak_ptr<CImagePreviewDelegate>(weak.lock()));
    m_scrollView->addSubview(m_imagePicker);
    layoutBelowText(text.origin.y + text.size.height, false);
}

std::string CFeedbackViewController::chosenType() const {
    // A missing selector or an out-of-range index falls back to the first type.
    const int index = m_typeSelector ? m_typeSelector->selectedIndex() : 0;
    return index >= 0 && static_cast<size_t>(index) < typeTitles().size()
               ? typeTitles()[static_cast<size_t>(index)]
               : typeTitles().front();
}

// The strip sits 15 below the text and the content ends 15 below the strip: a text bottom of 125
// and a strip 80 high give y 140 and content height 235.
void CFeedbackViewController::layoutBelowText(CGFloat textBottom, bool animated) {
    std::weak_ptr<CFeedbackViewController> weak = selfFeedback();
    auto move = [weak, textBottom] {
        auto me = weak.lock();
        if (!me) return;
        CGRect f = me->m_imagePicker->frame();
        f.origin.y = textBottom + 15;
        me->m_imagePicker->setFrame(f);
        me->m_scrollView->setContentSize(
            CGSize{me->m_scrollView->bounds().size.width, f.origin.y + f.size.height + 15});
    };
    if (animated)
        UIView::animateWithDuration(0.25, move);
    else
        move();
}

void CFeedbackViewController::growingTextViewWillChangeHeight(GrowingTextView& textView,
                                                              CGFloat height) {
    // The text view reports its new height before its frame changes, so the bottom is its origin
    // plus that height.
    layoutBelowText(textView.frame().origin.y + height, true);
}

bool CFeedbackViewController::growingTextViewShouldReturn(GrowingTextView& textView) {
    // The Return key, shown as Done, closes the keyboard; false is answered to the text view.
    textView.resignFirstResponder();
    return false;
}

// The strip changed its own height, for example after photos were inserted, so the content size is
// recomputed.
void CFeedbackViewController::imagePreviewSizeChange(CImagePreview&) {
    const CGRect text = m_adviceTextView->frame();
    layoutBelowText(text.origin.y + text.size.height, false);
}

std::shared_ptr<UIImage> CFeedbackViewController::imagePreviewImageAtIndex(CImagePreview&,
                                                                           unsigned index) {
    // Null for an index the controller holds no photo for.
    return index < m_images.size() ? m_images[index] : nullptr;
}

void CFeedbackViewController::didClickTakeImageViewOfImagePreview(CImagePreview&) {
    takePhoto();
}

bool CFeedbackViewController::imagePreviewWillShowImageAtIndex(CImagePreview&, unsigned) {
    m_adviceTextView->resignFirstResponder();
    return true;
}

bool CFeedbackViewController::imagePreviewWillDeleteImageAtIndex(CImagePreview&, unsigned index) {
    // A deletion is accepted only for an existing photo, keeping m_images in step with the strip.
    if (index >= m_images.size()) return false;
    m_images.erase(m_images.begin() + index);
    return true;
}

void CFeedbackViewController::takePhoto() {
    m_adviceTextView->resignFirstResponder();
    std::weak_ptr<CFeedbackViewController> weak = selfFeedback();
    auto sheet = CActionSheetView::actionSheetViewWithTitle(
        "", "取消", {"拍照", "从手机相册选择"}, [weak](unsigned index) {
            auto me = weak.lock();
            if (!me) return;
            if (index == 0) {
                auto picker = std::make_shared<UIImagePickerController>();
                picker->setSourceType(UIImagePickerControllerSourceType::Camera);
                picker->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(me));
                me->presentViewController(picker, true, [] {});
            } else if (index == 1 && me->m_images.size() < kMaxImages) {
                auto picker = std::make_shared<AlbumPickerController>();
                picker->setMaximumCount(static_cast<int>(kMaxImages - me->m_images.size()));
                picker->setColumns(3);
                picker->setDelegate(std::weak_ptr<AlbumPickerDelegate>(me));
                // The status bar is hidden while the album shows and shown again when it finishes
                // or is cancelled.
                UIApplication::sharedApplication()->setStatusBarHidden(true,
                                                                       UIStatusBarAnimation::Slide);
                me->presentViewController(picker, true, [] {});
            }
        });
    (void)sheet;
}

// Undecodable pictures are skipped and counted once for a single error message; once the limit is
// reached the rest are dropped silently. Only the indexes actually appended are passed to the
// strip.
void CFeedbackViewController::addImages(const std::vector<std::shared_ptr<UIImage>>& images) {
    std::vector<unsigned> indexes;
    bool skipped = false;
    for (const auto& image : images) {
        // A picture that does not decode is left out.
        if (!image || image->size().width <= 0 || image->size().height <= 0) {
            skipped = true;
            continue;
        }
        if (m_images.size() >= kMaxImages) break;
        m_images.push_back(image);
        indexes.push_back(static_cast<unsigned>(m_images.size() - 1));
    }
    if (!indexes.empty()) m_imagePicker->insertImagesAtIndexes(indexes);
    if (skipped) UIAlertViewExtend::showErrorMsg("无法读取所选图片");
}

void CFeedbackViewController::imagePickerController(UIImagePickerController& picker,
                                                    const Dictionary& info) {
    // A result without an original image casts to null, which addImages reports as unreadable.
    auto image =
        std::dynamic_pointer_cast<UIImage>(info.get(UIImagePickerControllerOriginalImage).object());
    picker.dismissViewControllerAnimated(true);
    addImages({image});
}

void CFeedbackViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

void CFeedbackViewController::albumPickerDidFinishPicking(
    AlbumPickerController& picker, const std::vector<std::shared_ptr<UIImage>>& images) {
    addImages(images);
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
}

void CFeedbackViewController::albumPickerDidCancel(AlbumPickerController& picker) {
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
}

// Null when there is no context, the write failed or the queue refused the message.
std::shared_ptr<CMessageInstanceObj> CFeedbackViewController::uploadData() {
    auto context = CContext::GetContext();
    if (!context) return nullptr;
    std::vector<std::string> photos;
    auto message = writeSubmission(
        context->m_szUserpath(), context->m_nEnterprisenumber(), context->m_szUsernumber(),
        chosenType(), m_adviceTextView->text(), m_images, CServiceTime::date(), &photos);
    if (!message) return nullptr;
    auto queue = CSendQueueManager::getSendQueueManager();
    if (!queue || !queue->addSendItem(message)) {
        // Not queued: the submission would wait for nobody, and so would its photos.
        FileManager::removeItem(submissionFolder(context->m_szUserpath(), *message->szExtendid()));
        for (const auto& path : photos) FileManager::removeItem(path);
        return nullptr;
    }
    return message;
}

void CFeedbackViewController::barRightBtnClick(Object*) {
    m_imagePicker->setEditing(false);
    // Only the text is required; the type always has a value and photos are optional.
    if (m_adviceTextView->text().empty()) {
        UIAlertViewExtend::showInfoMsg("请填写意见反馈!");
        m_adviceTextView->becomeFirstResponder();
        return;
    }
    m_adviceTextView->resignFirstResponder();
    if (!uploadData()) {
        UIAlertViewExtend::showErrorMsg("反馈意见保存失败，请稍后再试");
        return;
    }
    std::weak_ptr<CFeedbackViewController> weak = selfFeedback();
    // The screen is left only after the confirmation is dismissed.
    CAlertView_::initWithAlertView("", "您的反馈意见已经加入上传队列中",
                                   [weak](int) {
                                       if (auto me = weak.lock()) me->leave();
                                   },
                                   "确定", {});
}

void CFeedbackViewController::leave() {
    // The container is the controller owning the superview; without one the screen stays.
    auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (container) container->switchViewPrev(prevVclID(), nullptr);
}

void CFeedbackViewController::barLeftBtnClick(Object*) {
    m_adviceTextView->resignFirstResponder();
    leave();
}

void CFeedbackViewController::viewControllerWillMoveRightToCenter() {
    // The flag keeps a second move to the centre from registering the observer twice.
    if (!m_observingKeyboard) addKeyboardObserver();
    m_observingKeyboard = true;
}

void CFeedbackViewController::viewControllerWillMoveCenterToRight() {
    if (m_observingKeyboard) removeKeyboardObserver();
    m_observingKeyboard = false;
}

bool CFeedbackViewController::keyboardWillShow(const Notification& notification) {
    // Nothing changes when the base class declines the notification.
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    m_imagePicker->setEditing(false);
    const CGRect keyboard =
        keyboardFrameFromValue(notification.userInfo.get(UIKeyboardFrameEndUserInfoKey));
    std::weak_ptr<UIScrollView> weak = m_scrollView;
    UIView::animateWithDuration(0.25, [weak, keyboard] {
        if (auto scroll = weak.lock()) {
            UIEdgeInsets insets = scroll->contentInset();
            // Only the bottom inset follows the keyboard height, so the content can scroll above
            // it while the top inset under the navigation bar is kept.
            insets.bottom = keyboard.size.height;
            scroll->setContentInset(insets);
        }
    });
    return true;
}

bool CFeedbackViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    std::weak_ptr<UIScrollView> weak = m_scrollView;
    UIView::animateWithDuration(0.25, [weak] {
        if (auto scroll = weak.lock()) {
            UIEdgeInsets insets = scroll->contentInset();
            // The bottom inset returns to 0 and the top inset is untouched.
            insets.bottom = 0;
            scroll->setContentInset(insets);
        }
    });
    return true;
}
