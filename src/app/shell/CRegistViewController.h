#pragma once
// The account registration ("免费注册", presented by the login screen): name, mobile number,
// identity number, gender, the area picked from the bundle's area table, school and a
// front photo. The photo is scaled, written as JPEG and uploaded to the file server first;
// then the registration record is sent. After a failed registration the uploaded photo's
// address is kept, so a second "提交" does not upload again.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccountFormSupport.h"
#include "AlbumPickerController.h"
#include "CCascadeData.h"
#include "CCascadeListFrameView.h"
#include "CCascadeSelectorCellData.h"
#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CDropDownButton.h"
#include "CDropViewController.h"
#include "CImagePreview.h"
#include "CRegistTitleView.h"
#include "CSelectorGroup.h"
#include "CUserRegisterObj.h"
#include "CViewBaseViewController.h"
#include "NSError.h"
#include "UIImagePickerController.h"
#include "UITextField.h"

class CPackFileUp;
class CAccountObj;
class CUserManager;

class CRegistViewController : public CViewBaseViewController,
                              public CCommonTableViewDelegate,
                              public UITextFieldDelegate,
                              public CImagePreviewDelegate,
                              public CDropdownTipButtonDelegate,
                              public CCascadeListFrameViewDelegate,
                              public UIImagePickerControllerDelegate,
                              public AlbumPickerDelegate {
public:
    enum Row {
        kName = 0,
        kMobile = 1,
        kIdCard = 2,
        kGender = 3,
        kRegion = 4,
        kSchool = 5,
        kPhoto = 6,
    };
    static constexpr CGFloat kRowHeight = 44;
    static constexpr const char* kAreaDatabase = "obrinlocaldata.db";
    static constexpr const char* kAreaTable = "DB_600539TBasSaleArea";
    static constexpr const char* kRegionPlaceholder = "请选择您所属区域";

    // One row of the area table; a missing value is none.
    struct AreaRow {
        std::optional<std::string> id;
        std::optional<std::string> parentId;
        std::optional<std::string> name;
    };
    // The area tree of the rows: each row a node under its parent's node, whichever row
    // comes first. Rows without an id are skipped; a row whose parent is unknown, itself or
    // its own descendant stays without a parent. The root is the top of the first row's
    // parent chain; under it, nodes with children are branches and the others leaves. The
    // returned root owns the tree; none without rows.
    static std::shared_ptr<CCascadeSelectorCellData> buildAreaTree(
        const std::vector<AreaRow>& rows);
    // The rows of the area table of the database at the path, opened read-only; none when
    // the file is missing or cannot be read.
    static std::vector<AreaRow> readAreaRows(const std::string& path);
    // The first failing check of a text row, or empty.
    static std::string errorForRow(int row, const std::string& text);
    // The most characters (UTF-16 units) a row's field takes; 0 for no limit.
    static size_t maxLength(int row);
    // The record sent for the form's values.
    static std::shared_ptr<CUserRegisterObj> registrationRecord(
        const std::string& name, const std::string& mobile, const std::string& idCard,
        unsigned genderIndex, const std::string& areaId, const std::string& school,
        const std::string& photoURL);

    // The photo fitted within 640 x 640 (never a side below one pixel) and written to the path
    // as a JPEG of quality 0.4; false when it could not be encoded or written.
    static bool writePhoto(const std::shared_ptr<UIImage>& image, const std::string& path);

    CRegistViewController(CGRect frame, ParamPtr param);
    ~CRegistViewController() override;
    std::string className() const override { return "CRegistViewController"; }
    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;

    bool checkUserInputField(UITextField& field);
    void updateSubmitState();
    void submit();
    // The photo's add tile: the action sheet of camera and album.
    void takePhoto();
    void takePhotoWithCamera();
    void takePhotoFromAlbum();
    // Opens the area list.
    void showRegionList();

    // --- Fields
    const std::shared_ptr<CCommonTableView>& tableView() const { return m_tableView; }
    std::shared_ptr<UITextField> textField(int row) const;
    const std::map<int, std::string>& dicErrorMessage() const { return m_dicErrorMessage; }
    const std::vector<std::shared_ptr<CRegistTitleView>>& arTitleViews() const {
        return m_arTitleViews;
    }
    const std::vector<std::shared_ptr<UIImage>>& images() const { return m_images; }
    const std::shared_ptr<CImagePreview>& imagePicker() const { return m_imagePicker; }
    const std::shared_ptr<CSelectorGroup>& genderSelector() const { return m_genderSelector; }
    const std::shared_ptr<CDropdownTipButton>& regionSelector() const { return m_regionSelector; }
    const std::shared_ptr<CCascadeData>& regionData() const { return m_regionData; }
    const std::shared_ptr<CCascadeSelectorCellData>& regionRootData() const {
        return m_regionRootData;
    }
    const std::shared_ptr<CCascadeListFrameView>& regionListView() const {
        return m_regionListView;
    }
    const std::shared_ptr<CDropViewController>& dropView() const { return m_dropView; }
    bool canSubmit() const { return m_canSubmit; }
    const std::optional<std::string>& photoURL() const { return m_photoURL; }
    std::shared_ptr<CCommonTableViewCell> cellAt(int section, int row) const;
    // The area id chosen now; empty without one.
    std::string selectedAreaId() const;

    // --- CCommonTableViewDelegate
    int numberOfSectionInCommonTableView(CCommonTableView&) override { return 2; }
    int commonTableViewNumberOfRowsInSection(CCommonTableView&, int section) override {
        return section == 0 ? 7 : 1;
    }
    std::shared_ptr<UITableViewCell> commonTableViewCellForRowAtIndexPath(
        CCommonTableView& table, const NSIndexPath& indexPath) override;
    CGFloat commonTableViewHeightForRowAtIndexPath(CCommonTableView& table,
                                                   const NSIndexPath& indexPath) override;
    bool commonTableViewShouldHighlightRowAtIndexPath(CCommonTableView&,
                                                      const NSIndexPath& indexPath) override;
    void commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                const NSIndexPath& indexPath) override;

    // --- UITextFieldDelegate
    void textFieldDidBeginEditing(UITextField& field) override;
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& field) override;

    // --- CImagePreviewDelegate
    unsigned numberOfImagesForImagePreview(CImagePreview&) override {
        return static_cast<unsigned>(m_images.size());
    }
    std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview&, unsigned index) override;
    void didClickTakeImageViewOfImagePreview(CImagePreview& preview) override;
    bool imagePreviewWillShowImageAtIndex(CImagePreview& preview, unsigned index) override;
    bool imagePreviewWillDeleteImageAtIndex(CImagePreview& preview, unsigned index) override;
    void imagePreviewSizeChange(CImagePreview& preview) override;

    // --- Region
    void dropdownTipButtonClick(CDropdownTipButton& button) override;
    void cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView& frame) override;
    void cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView& frame) override;

    // --- Pickers
    void imagePickerController(UIImagePickerController& picker, const Dictionary& info) override;
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override;
    void albumPickerDidFinishPicking(AlbumPickerController& picker,
                                     const std::vector<std::shared_ptr<UIImage>>& images) override;
    void albumPickerDidCancel(AlbumPickerController& picker) override;

    // --- Keyboard
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;

private:
    std::shared_ptr<CRegistViewController> selfRegist();
    void makeCells();
    void buildRegionTree();
    void endEditing();
    void textChanged(UITextField& field);
    void addImages(const std::vector<std::shared_ptr<UIImage>>& images);
    void uploadPhotoThenRegister();
    void photoUploaded(bool success, const std::optional<std::string>& address);
    void sendRegistration();
    void registrationAnswered(int32_t result, const std::shared_ptr<CAccountObj>& account,
                              const std::shared_ptr<NSError>& error);
    void styleSubmitCell();

    std::shared_ptr<CCommonTableView> m_tableView;
    std::map<int, std::shared_ptr<UITextField>> m_dicTextField;
    std::map<int, std::string> m_dicErrorMessage;
    std::vector<std::shared_ptr<CCommonTableViewCell>> m_dicCells;
    std::vector<std::shared_ptr<CRegistTitleView>> m_arTitleViews;
    std::vector<std::shared_ptr<UIImage>> m_images;
    std::shared_ptr<CImagePreview> m_imagePicker;
    std::shared_ptr<CSelectorGroup> m_genderSelector;
    std::shared_ptr<CDropdownTipButton> m_regionSelector;
    std::shared_ptr<CCascadeData> m_regionData;
    std::shared_ptr<CCascadeSelectorCellData> m_regionRootData;
    std::shared_ptr<CCascadeListFrameView> m_regionListView;
    std::shared_ptr<CDropViewController> m_dropView;
    std::shared_ptr<CUserManager> m_userManager;
    std::shared_ptr<CPackFileUp> m_fileUploadHelper;
    bool m_canSubmit = false;
    unsigned m_curEditRow = 0;
    std::optional<std::string> m_photoURL;
    // Each photo added gets a new generation, so an upload of a photo removed meanwhile
    // does not store its address.
    unsigned m_photoGeneration = 0;
    bool m_leaving = false;
};
