#pragma once
// User feedback (view id 630000, from the more menu): a type, a text and up to nine photos.
// Nothing is sent from here: "提交" writes the feedback as a data-source submission folder
// of the fixed feedback enterprise and hands it to the offline send queue, which uploads the
// photos and delivers the record when it can. Every write is checked: a submission that
// could not be written whole is removed again and not queued, and success is announced only
// once the queue took the item.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlbumPickerController.h"
#include "CDataSourceMessageInputObj.h"
#include "CDropDownSelectButton.h"
#include "CImagePreview.h"
#include "CMessageInstanceObj.h"
#include "CViewBaseViewController.h"
#include "GrowingTextView.h"
#include "UIImagePickerController.h"
#include "UIScrollView.h"

class CFeedbackViewController : public CViewBaseViewController,
                                public CImagePreviewDelegate,
                                public GrowingTextViewDelegate,
                                public UIImagePickerControllerDelegate,
                                public AlbumPickerDelegate {
public:
    static constexpr int32_t kViewId = 630000;
    static constexpr int32_t kEnterpriseNumber = 999999999;
    static constexpr const char* kDataSourceId = "b26df98f-9b88-4c2b-8785-93a15faf6d55";
    static constexpr const char* kTitle = "用户反馈";
    static constexpr unsigned kMaxImages = 9;
    static const std::vector<std::string>& typeTitles();

    // The values of one feedback record.
    struct Feedback {
        std::string suggestionId;
        int32_t enterpriseNumber = 0;
        std::string userNumber;
        std::string typeName;
        std::string content;
        std::string submitTime;
        std::vector<std::string> imageNames;
    };
    // The record of the feedback: the data source's one row of items.
    static std::shared_ptr<CDataSourceMessageInputObj> feedbackRecord(const Feedback& feedback);
    // The queued message of a submission with the extend id, sent at the time.
    static std::shared_ptr<CMessageInstanceObj> feedbackMessage(const _GUID& extendId,
                                                                Date sendTime);
    // U/ent/999999999/historyaffair/<extend id> and U/ent/999999999/dsmultimedia/Image.
    static std::string submissionFolder(const std::string& userPath, const std::string& extendId);
    static std::string imageFolder(const std::string& userPath);
    // Writes the whole submission of the text, type and photos for the user: the JPEGs,
    // their archives, the record and its copy. The message to queue, or none (and nothing
    // left behind) when a write failed. The JPEGs' paths go to photoPaths when given: they
    // lie outside the submission folder.
    static std::shared_ptr<CMessageInstanceObj> writeSubmission(
        const std::string& userPath, int32_t userEnterprise, const std::string& userNumber,
        const std::string& typeName, const std::string& content,
        const std::vector<std::shared_ptr<UIImage>>& images, Date serverTime,
        std::vector<std::string>* photoPaths = nullptr);

    CFeedbackViewController(CGRect frame, ParamPtr param);
    ~CFeedbackViewController() override;
    std::string className() const override { return "CFeedbackViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;

    // The submission of what the screen holds; the message queued or none.
    std::shared_ptr<CMessageInstanceObj> uploadData();
    void takePhoto();

    // --- Fields
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<CDropDownSelectButton>& typeSelector() const { return m_typeSelector; }
    const std::shared_ptr<GrowingTextView>& adviceTextView() const { return m_adviceTextView; }
    const std::shared_ptr<CImagePreview>& imagePicker() const { return m_imagePicker; }
    const std::vector<std::shared_ptr<UIImage>>& images() const { return m_images; }
    std::string chosenType() const;

    // --- CImagePreviewDelegate
    unsigned numberOfImagesForImagePreview(CImagePreview&) override {
        return static_cast<unsigned>(m_images.size());
    }
    std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview&, unsigned index) override;
    void didClickTakeImageViewOfImagePreview(CImagePreview& preview) override;
    bool imagePreviewWillShowImageAtIndex(CImagePreview& preview, unsigned index) override;
    bool imagePreviewWillDeleteImageAtIndex(CImagePreview& preview, unsigned index) override;
    void imagePreviewSizeChange(CImagePreview& preview) override;

    // --- GrowingTextViewDelegate
    void growingTextViewWillChangeHeight(GrowingTextView& view, CGFloat height) override;
    bool growingTextViewShouldReturn(GrowingTextView& view) override;

    // --- Pickers
    void imagePickerController(UIImagePickerController& picker, const Dictionary& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void albumPickerDidFinishPicking(AlbumPickerController& picker,
                                     const std::vector<std::shared_ptr<UIImage>>& images) override;
    void albumPickerDidCancel(AlbumPickerController& picker) override;

    // --- Keyboard, while the screen is the centre one
    void viewControllerWillMoveRightToCenter() override;
    void viewControllerWillMoveCenterToRight() override;
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;

private:
    std::shared_ptr<CFeedbackViewController> selfFeedback();
    void addImages(const std::vector<std::shared_ptr<UIImage>>& images);
    void layoutBelowText(CGFloat textBottom, bool animated);
    void leave();

    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<CDropDownSelectButton> m_typeSelector;
    std::shared_ptr<GrowingTextView> m_adviceTextView;
    std::shared_ptr<CImagePreview> m_imagePicker;
    std::vector<std::shared_ptr<UIImage>> m_images;
    bool m_observingKeyboard = false;
};
