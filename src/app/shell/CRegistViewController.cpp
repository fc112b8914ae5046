/*
 * Runs the free-registration form: seven rows (name, mobile, ID card, gender, area, school, photo)
 * and a submit row, all built once in makeCells and indexed by row. Text fields carry their row as
 * tag. errorForRow validates them, and m_dicErrorMessage holds current errors and adds strip
 * height to those rows. updateSubmitState enables submit only with no errors, a photo, a gender,
 * an area and every field but school filled. submit validates again, then uploads a scaled JPEG
 * off the main queue when no address is known, and sends the record through CUserManager.
 * m_photoGeneration discards stale uploads, and m_leaving silences answers after "返回". Areas come
 * from a bundled SQLite table built into a tree.
 */
#include "CRegistViewController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>

#include "Bundle.h"
#include "CActionSheetView.h"
#include "CAlertView.h"
#include "CGUID.h"
#include "CPackFileUp.h"
#include "CSQLiteHelper.h"
#include "CUserManager.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "Keyboard.h"
#include "Text.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UINotifications.h"

namespace {

// Controls start 130 points in; with the width - 145 used for them, 15 points remain on the right,
// matching kRegistInset.
constexpr CGFloat kRegistControlX = 130;
constexpr CGFloat kRegistInset = 15;
constexpr int kRegistReadOnly = 1;  // SQLITE_OPEN_READONLY

}  // namespace

// --- The area tree ---------------------------------------------------------------------

std::shared_ptr<CCascadeSelectorCellData> CRegistViewController::buildAreaTree(
    const std::vector<AreaRow>& rows) {
    using Node = std::shared_ptr<CCascadeSelectorCellData>;
    // The first row with a given id wins; later duplicates and rows with no or empty id are
    // dropped.
    std::unordered_map<std::string, Node> byId;
    std::vector<Node> order;
    for (const AreaRow& row : rows) {
        if (!row.id || row.id->empty() || byId.count(*row.id)) continue;
        auto node = std::make_shared<CCascadeSelectorCellData>();
        node->setSzId(*row.id);
        node->setParentId(row.parentId.value_or(""));
        node->setTitle(row.name.value_or(""));
        byId.emplace(*row.id, node);
        order.push_back(node);
    }
    // No usable rows yields null; buildRegionTree then leaves m_regionData unset and the area list
    // never opens.
    if (order.empty()) return nullptr;
    // Whether `ancestor` is `node` or lies above it; the walk ends at a repeated node, so a
    // cycle already in the tree cannot hold it.
    auto isAtOrAbove = [](const Node& ancestor, Node node) {
        // A pointer set, not a count, so the loop stops on the first node met twice.
        std::set<const CCascadeSelectorCellData*> seen;
        while (node && seen.insert(node.get()).second) {
            if (node == ancestor) return true;
            node = node->parent();
        }
        return false;
    };
    // Parents are linked in row order, and a missing parent id leaves the node at the top. For A→B
    // and B→A: A joins B first; then A's chain reaches B, so B stays unlinked.
    for (const Node& node : order) {
        auto it = byId.find(node->parentId());
        if (it == byId.end()) continue;
        const Node& parent = it->second;
        // A row naming itself, or one of its descendants, as parent stays at the top.
        if (isAtOrAbove(node, parent)) continue;
        parent->children().push_back(node);
        node->setParent(parent);
    }
    // The root: the top of the first row's parent chain. Nodes outside it are let go.
    Node root = order.front();
    for (std::set<const CCascadeSelectorCellData*> seen;
         root->parent() && seen.insert(root.get()).second;)
        root = root->parent();
    // Leaves become single choices and inner nodes branches; the root's type is left as created.
    root->enumerateDataUsingBlock([&root](const Node& node, bool*) {
        if (node == root) return;
        node->setType(node->children().empty() ? CascadeNodeTypeSingleChoice
                                               : CascadeNodeTypeBranch);
    });
    return root;
}

std::vector<CRegistViewController::AreaRow> CRegistViewController::readAreaRows(
    const std::string& path) {
    std::vector<AreaRow> rows;
    // A missing or unopenable file gives no rows, which leads to a null tree.
    if (!FileManager::isFile(path)) return rows;
    CSQLiteHelper db;
    if (db.openTable(path, kRegistReadOnly) != 0) return rows;
    db.exec(std::string("select * from ") + kAreaTable, [&rows](const SQLRowPairs& pairs) {
        AreaRow row;
        for (const auto& [name, value] : pairs) {
            std::optional<std::string> text;
            // NULL stays empty. Non-string values go through stringValue, so numeric ids are
            // compared with parent ids as text.
            if (!value.isNil()) text = value.isString() ? *value.string() : value.stringValue();
            if (name == "SaleAreaID") row.id = text;
            if (name == "PSaleAreaID") row.parentId = text;
            if (name == "SaleAreaName") row.name = text;
        }
        rows.push_back(std::move(row));
        return 0;
    });
    db.closeTable();
    return rows;
}

// --- Rules --------------------------------------------------------------------------------

std::string CRegistViewController::errorForRow(int row, const std::string& text) {
    // Checks run in order, so only the first problem is reported. A 10-character mobile gets
    // "请输入11位手机号码" before any digit check. Longer entries are stopped while typing by maxLength.
    const size_t n = AccountForm::length(text);
    switch (row) {
        case kName:
            if (text.empty()) return "请输入您的姓名";
            // Counts composed characters rather than bytes, so a two-character Chinese name
            // passes.
            if (text::composedCharacterSequences(text).size() < 2) return "请输入至少两个字";
            return {};
        case kMobile:
            if (text.empty()) return "请输入手机号码";
            if (n < 11) return "请输入11位手机号码";
            if (!AccountForm::isAllDigits(text)) return "请输入正确的手机号码";
            return {};
        case kIdCard:
            if (text.empty()) return "请输入您的身份证号码";
            // Only the length is checked here; the characters of an ID number are not.
            if (n != 15 && n != 18) return "请输入15位或18位号码";
            return {};
        default:
            return {};
    }
}

// Zero means no cap; textFieldShouldChangeCharacters accepts every edit for such rows.
size_t CRegistViewController::maxLength(int row) {
    if (row == kMobile) return 11;
    if (row == kIdCard) return 18;
    return 0;
}

std::shared_ptr<CUserRegisterObj> CRegistViewController::registrationRecord(
    const std::string& name, const std::string& mobile, const std::string& idCard,
    unsigned genderIndex, const std::string& areaId, const std::string& school,
    const std::string& photoURL) {
    auto record = std::make_shared<CUserRegisterObj>();
    record->setUserName(name);
    record->setMobile(mobile);
    record->setIdCardNo(idCard);
    // Selector index 0 becomes 1 and index 1 becomes 2.
    record->setGender(static_cast<int32_t>(genderIndex) + 1);
    record->setPostcode(areaId);
    record->setCompaney(school);
    record->setRemark("img://" + text::lastPathComponent(photoURL));
    return record;
}

bool CRegistViewController::writePhoto(const std::shared_ptr<UIImage>& image,
                                       const std::string& path) {
    if (!image) return false;
    // Works in pixels; a 1000×750-point image at scale 2 is 2000×1500 before fitting into 640×640.
    const CGSize pixels{image->size().width * image->scale(),
                        image->size().height * image->scale()};
    if (pixels.width <= 0 || pixels.height <= 0) return false;
    CGSize fitted = UIImageExtend::caleFitImageSize(pixels, CGSize{640, 640});
    // Rounding could reach 0 for a very thin image, so each side is kept at least 1 pixel.
    fitted.width = std::max<CGFloat>(1, std::round(fitted.width));
    fitted.height = std::max<CGFloat>(1, std::round(fitted.height));
    auto scaled = UIImageExtend::imageFromImageScaledToSize(image, fitted);
    if (!scaled) return false;
    // Empty JPEG data counts as failure, and so does a failed write.
    const Data jpeg = UIImageJPEGRepresentation(*scaled, 0.4);
    return !jpeg.empty() && FileManager::writeFile(jpeg, path, true);
}

// --- Screen -------------------------------------------------------------------------------

CRegistViewController::CRegistViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    // Declares which delegate callbacks this controller answers, per delegate interface.
    CCommonTableViewDelegate::setResponds(
        {CCommonTableViewDelegateOp::NumberOfSections, CCommonTableViewDelegateOp::HeightForRow,
         CCommonTableViewDelegateOp::ShouldHighlightRow, CCommonTableViewDelegateOp::DidSelectRow});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidBeginEditing, UITextFieldDelegateOp::DidEndEditing,
         UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldReturn});
    CImagePreviewDelegate::setResponds({CImagePreviewDelegateOp::DidClickTakeImageView,
                                        CImagePreviewDelegateOp::SizeChange,
                                        CImagePreviewDelegateOp::WillShowImageAtIndex,
                                        CImagePreviewDelegateOp::WillDeleteImageAtIndex});
    UIImagePickerControllerDelegate::setResponds(
        {UIImagePickerControllerDelegateOp::DidFinishPickingMedia,
         UIImagePickerControllerDelegateOp::DidCancel});
    AlbumPickerDelegate::setResponds(
        {AlbumPickerDelegateOp::DidFinishPicking, AlbumPickerDelegateOp::DidCancel});
}

CRegistViewController::~CRegistViewController() {
    // Outstanding requests and the upload service are stopped so their answers do not outlive the
    // screen.
    removeKeyboardObserver();
    if (m_userManager) m_userManager->terminateRequestAsyncComplete();
    if (m_fileUploadHelper) m_fileUploadHelper->terminateService();
}

std::shared_ptr<CRegistViewController> CRegistViewController::selfRegist() {
    return std::static_pointer_cast<CRegistViewController>(self());
}

std::shared_ptr<UITextField> CRegistViewController::textField(int row) const {
    auto it = m_dicTextField.find(row);
    return it == m_dicTextField.end() ? nullptr : it->second;
}

void CRegistViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("免费注册"), "返回", "");
    makeCells();
    // The content inset plus the matching negative offset starts the first row just below the
    // navigation bar.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    m_tableView = std::make_shared<CCommonTableView>(view()->bounds());
    m_tableView->tableView()->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    m_tableView->tableView()->setContentOffset(CGPoint{0, -top});
    m_tableView->tableView()->setShowsVerticalScrollIndicator(false);
    m_tableView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(selfRegist()));
    // Index 0 keeps the table behind the navigation bar created above.
    view()->insertSubview(m_tableView, 0);
    m_tableView->reloadData();
    addKeyboardObserver();
    // Built last; until it succeeds, tapping the area row does nothing.
    buildRegionTree();
}

void CRegistViewController::makeCells() {
    const CGFloat width = view()->bounds().size.width;
    const CGRect controlFrame = CGRectMake(kRegistControlX, 0, width - 145, kRowHeight);
    std::weak_ptr<CRegistViewController> weak = selfRegist();
    struct RowSpec {
        const char* title;
        bool necessary;
        const char* placeholder;
        UIKeyboardType keyboard;
    };
    // Entries are in row order and the loop walks all seven. A row with a placeholder gets a text
    // field; the others are matched by row constant.
    const RowSpec rows[] = {{"姓名", true, "请输入您的姓名", UIKeyboardTypeDefault},
                            {"手机号", true, "请输入您的手机号码", UIKeyboardTypeNumberPad},
                            {"身份证号", true, "请输入您的身份证号码", 2},
                            {"性别", true, nullptr, 0},
                            {"所在区县", true, nullptr, 0},
                            {"学校", false, "请输入您的学校", UIKeyboardTypeDefault},
                            {"正面免冠照片", true, nullptr, 0}};
    // One action shared by every field; the weak capture keeps the fields from holding the
    // controller alive.
    auto changed = UIControlAction{"changed", [weak](UIControl& sender, UIEvent*) {
                                       if (auto me = weak.lock())
                                           me->textChanged(static_cast<UITextField&>(sender));
                                   }};
    for (int row = 0; row < 7; ++row) {
        const RowSpec& rowDef = rows[row];
        auto cell = std::make_shared<CCommonTableViewCell>(0, "");
        cell->setFrame(CGRectMake(0, 0, width, kRowHeight));
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        auto title = CRegistTitleView::viewWithTitle(rowDef.title, rowDef.necessary);
        CGRect tf = title->frame();
        tf.origin.x = kRegistInset;
        title->setFrame(tf);
        cell->addSubview(title);
        m_arTitleViews.push_back(title);
        if (rowDef.placeholder) {
            auto field = std::make_shared<UITextField>(controlFrame);
            // The tag is the row; errorForRow, maxLength, the error map and m_curEditRow all key
            // on it.
            field->setTag(row);
            field->setFont(UIFont::systemFontOfSize(14));
            field->setReturnKeyType(UIReturnKeyDone);
            field->setBackgroundColor(UIColor::clearColor());
            field->setTextAlignment(NSTextAlignment::Right);
            field->setPlaceholder(rowDef.placeholder);
            field->setAccessibilityLabel(rowDef.placeholder);
            field->setKeyboardType(rowDef.keyboard);
            field->setDelegate(std::weak_ptr<UITextFieldDelegate>(weak.lock()));
            field->addTarget(this, changed, UIControlEventEditingChanged);
            cell->addSubview(field);
            m_dicTextField[row] = field;
        } else if (row == kGender) {
            m_genderSelector = std::make_shared<CSelectorGroup>(
                controlFrame, std::vector<std::string>{"男", "女"}, SelectorGroupTypeSingle);
            m_genderSelector->addTarget(this,
                                        UIControlAction{"gender",
                                                        [weak](UIControl&, UIEvent*) {
                                                            // Choosing a gender closes any keyboard and
                                                            // re-evaluates submit, since gender is one of its
                                                            // conditions.
                                                            if (auto me = weak.lock()) {
                                                                me->endEditing();
                                                                me->updateSubmitState();
                                                            }
                                                        }},
                                        UIControlEventValueChanged);
            cell->addSubview(m_genderSelector);
        } else if (row == kRegion) {
            m_regionSelector = std::make_shared<CDropdownTipButton>(controlFrame);
            m_regionSelector->setAlignment(2);
            m_regionSelector->textLabel()->setFont(UIFont::systemFontOfSize(14));
            m_regionSelector->textLabel()->setTextAlignment(NSTextAlignment::Right);
            // Grey placeholder until a confirmed choice turns it black.
            m_regionSelector->setText(kRegionPlaceholder, false);
            m_regionSelector->textLabel()->setTextColor(UIColor::lightGrayColor());
            m_regionSelector->setAccessibilityLabel(kRegionPlaceholder);
            m_regionSelector->setDelegate(std::weak_ptr<CDropdownTipButtonDelegate>(weak.lock()));
            cell->addSubview(m_regionSelector);
        } else if (row == kPhoto) {
            // Placed below the row's title line, at y = kRowHeight; the row height reads this
            // frame.
            m_imagePicker = std::make_shared<CImagePreview>(
                CGRectMake(kRegistInset, kRowHeight, width - 2 * kRegistInset, 60));
            m_imagePicker->setLimitImageNum(1);
            m_imagePicker->setEditable(true);
            m_imagePicker->setDelegate(std::weak_ptr<CImagePreviewDelegate>(weak.lock()));
            cell->addSubview(m_imagePicker);
        }
        // Cells are pushed in row order, so m_dicCells[row] is that row's cell.
        m_dicCells.push_back(cell);
    }
    // The submit cell is index 7, the one styleSubmitCell and cellAt expect.
    m_dicCells.push_back(AccountForm::makeSubmitRow(width, kRowHeight, kRegistInset));
    styleSubmitCell();
}

void CRegistViewController::buildRegionTree() {
    auto path = Bundle::main().pathForResource(kAreaDatabase, "");
    if (!path) return;
    m_regionRootData = buildAreaTree(readAreaRows(*path));
    if (!m_regionRootData) return;
    m_regionData = std::make_shared<CCascadeData>();
    m_regionData->setOperateType(0);
    m_regionData->setRootData(m_regionRootData);
}

void CRegistViewController::styleSubmitCell() {
    // Nothing to style before the submit cell exists.
    if (m_dicCells.size() < 8) return;
    AccountForm::styleSubmitRow(*m_dicCells[7], m_canSubmit);
}

std::shared_ptr<CCommonTableViewCell> CRegistViewController::cellAt(int section, int row) const {
    // Section 1 maps to the submit cell; an index beyond the built cells gives null.
    const size_t index = section == 0 ? static_cast<size_t>(row) : 7;
    return index < m_dicCells.size() ? m_dicCells[index] : nullptr;
}

std::shared_ptr<UITableViewCell> CRegistViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    return cellAt(indexPath.section(), indexPath.row());
}

CGFloat CRegistViewController::commonTableViewHeightForRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    if (indexPath.section() != 0) return kRowHeight;
    if (indexPath.row() == kPhoto)
        return (m_imagePicker ? m_imagePicker->frame().size.height : 60) + kRowHeight + 15;
    // A row with a stored error grows by the strip height.
    return kRowHeight + (m_dicErrorMessage.count(indexPath.row()) ? AccountForm::kStripHeight : 0);
}

bool CRegistViewController::commonTableViewShouldHighlightRowAtIndexPath(
    CCommonTableView&, const NSIndexPath& indexPath) {
    // The submit row reacts to touch only while submitting is allowed.
    return indexPath.section() == 1 && m_canSubmit;
}

void CRegistViewController::commonTableViewDidSelectRowAtIndexPath(CCommonTableView& table,
                                                                   const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section() == 1 && m_canSubmit) submit();
}

// --- Fields -------------------------------------------------------------------------------

bool CRegistViewController::checkUserInputField(UITextField& field) {
    const int row = static_cast<int>(field.tag());
    const std::string message = errorForRow(row, field.text());
    AccountForm::keepRowError(m_dicErrorMessage, row, message);
    field.setTextColor(message.empty() ? UIColor::blackColor() : UIColor::redColor());
    AccountForm::updateErrorStrip(m_tableView, cellAt(0, row), kRowHeight, message);
    // The field turns red and its strip opens while invalid, and both revert once the message is
    // empty.
    return message.empty();
}

std::string CRegistViewController::selectedAreaId() const {
    auto node = m_regionData ? m_regionData->curSelectedCellData() : nullptr;
    return node ? node->szId() : "";
}

void CRegistViewController::updateSubmitState() {
    bool can = m_dicErrorMessage.empty() && !m_images.empty() && m_genderSelector &&
               m_genderSelector->selectedIndexSet() &&
               m_genderSelector->selectedIndexSet()->count() > 0 && !selectedAreaId().empty();
    for (const auto& [row, field] : m_dicTextField)
        if (row != kSchool && field->text().empty()) can = false;
    // The submit cell is restyled only when the state flips.
    if (can == m_canSubmit) return;
    m_canSubmit = can;
    styleSubmitCell();
}

void CRegistViewController::textChanged(UITextField& field) {
    // A field already showing an error is rechecked on each edit, so fixing it clears the error at
    // once. Other fields wait for editing to end.
    if (m_dicErrorMessage.count(static_cast<int>(field.tag()))) checkUserInputField(field);
    updateSubmitState();
}

void CRegistViewController::endEditing() {
    for (const auto& [row, field] : m_dicTextField)
        if (field->isEditing()) field->resignFirstResponder();
}

void CRegistViewController::textFieldDidBeginEditing(UITextField& field) {
    // Read by keyboardWillShow to keep this row visible.
    m_curEditRow = static_cast<unsigned>(field.tag());
}

void CRegistViewController::textFieldDidEndEditing(UITextField& field) {
    checkUserInputField(field);
    updateSubmitState();
}

bool CRegistViewController::textFieldShouldChangeCharacters(UITextField& field, NSRange range,
                                                            const std::string& replacement) {
    const size_t limit = maxLength(static_cast<int>(field.tag()));
    return limit == 0 || AccountForm::acceptsEdit(field.text(), range, replacement, limit);
}

bool CRegistViewController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return true;
}

// --- Region -------------------------------------------------------------------------------

void CRegistViewController::dropdownTipButtonClick(CDropdownTipButton&) {
    showRegionList();
}

void CRegistViewController::showRegionList() {
    // Without area data from the bundle there is nothing to list.
    if (!m_regionData) return;
    const CGSize screen = view()->bounds().size;
    // Created once and reused, so later openings keep the cascade state.
    if (!m_regionListView) {
        m_regionListView = std::make_shared<CCascadeListFrameView>(
            CGRectMake(0, 0, screen.width - 60, screen.height - 120), m_regionData);
        m_regionListView->setDelegate(std::weak_ptr<CCascadeListFrameViewDelegate>(selfRegist()));
    }
    // Reopening scrolls the list to the current choice.
    if (auto chosen = m_regionData->curSelectedCellData())
        m_regionListView->setDataVisible(chosen, false);
    endEditing();
    if (!m_dropView) m_dropView = std::make_shared<CDropViewController>(view()->bounds(), nullptr);
    m_dropView->setContentView(m_regionListView);
    // The drop animation starts from the selector's frame in window coordinates.
    const CGRect start = m_regionSelector->convertRectToView(m_regionSelector->bounds(), nullptr);
    m_dropView->showContentViewWithStartFrame(start, [] {});
}

void CRegistViewController::cascadeListFrameViewCloseBtnClicked(CCascadeListFrameView&) {
    if (m_dropView) m_dropView->hideContentViewComplete([] {});
}

void CRegistViewController::cascadeListFrameViewConfirmBtnClicked(CCascadeListFrameView&) {
    if (m_dropView) m_dropView->hideContentViewComplete([] {});
    auto chosen = m_regionData ? m_regionData->curSelectedCellData() : nullptr;
    // The label changes only when a node is chosen; submit state is rechecked either way.
    if (chosen) {
        m_regionSelector->setText(chosen->title(), true);
        m_regionSelector->textLabel()->setTextColor(UIColor::blackColor());
    }
    updateSubmitState();
}

// --- Photo --------------------------------------------------------------------------------

std::shared_ptr<UIImage> CRegistViewController::imagePreviewImageAtIndex(CImagePreview&,
                                                                         unsigned index) {
    return index < m_images.size() ? m_images[index] : nullptr;
}

void CRegistViewController::didClickTakeImageViewOfImagePreview(CImagePreview&) {
    takePhoto();
}

bool CRegistViewController::imagePreviewWillShowImageAtIndex(CImagePreview&, unsigned) {
    endEditing();
    return true;
}

bool CRegistViewController::imagePreviewWillDeleteImageAtIndex(CImagePreview&, unsigned index) {
    if (index >= m_images.size()) return false;
    // With at most one photo, removing it leaves none, and submit is disabled.
    m_images.erase(m_images.begin() + index);
    // The uploaded address belonged to the photo that goes.
    m_photoURL.reset();
    ++m_photoGeneration;
    updateSubmitState();
    return true;
}

void CRegistViewController::imagePreviewSizeChange(CImagePreview&) {
    if (!m_tableView) return;
    // An empty update pass makes the table ask for heights again, so the photo row follows the
    // picker's size.
    m_tableView->beginUpdates();
    m_tableView->endUpdates();
}

void CRegistViewController::takePhoto() {
    endEditing();
    std::weak_ptr<CRegistViewController> weak = selfRegist();
    CActionSheetView::actionSheetViewWithTitle("", "取消", {"拍照", "从手机相册选择"},
                                               [weak](unsigned index) {
                                                   auto me = weak.lock();
                                                   if (!me) return;
                                                   if (index == 0) me->takePhotoWithCamera();
                                                   if (index == 1) me->takePhotoFromAlbum();
                                               });
}

void CRegistViewController::takePhotoWithCamera() {
    auto picker = std::make_shared<UIImagePickerController>();
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    picker->setDelegate(std::weak_ptr<UIImagePickerControllerDelegate>(selfRegist()));
    presentViewController(picker, true, [] {});
}

void CRegistViewController::takePhotoFromAlbum() {
    // Only one photo is allowed; with one already present the album does not open.
    if (m_images.size() >= 1) return;
    auto picker = std::make_shared<AlbumPickerController>();
    // Always 1 here, since the guard above ensures no image is present.
    picker->setMaximumCount(1 - static_cast<int>(m_images.size()));
    picker->setColumns(3);
    picker->setDelegate(std::weak_ptr<AlbumPickerDelegate>(selfRegist()));
    // Hidden for the album; both the finish and the cancel callbacks show it again.
    UIApplication::sharedApplication()->setStatusBarHidden(true, UIStatusBarAnimation::Slide);
    presentViewController(picker, true, [] {});
}

void CRegistViewController::addImages(const std::vector<std::shared_ptr<UIImage>>& images) {
    std::vector<unsigned> indexes;
    for (const auto& image : images) {
        // A picture that could not be decoded is left out.
        if (!image || image->size().width <= 0 || image->size().height <= 0) continue;
        // Extra pictures beyond the single allowed one are ignored.
        if (m_images.size() >= 1) break;
        m_images.push_back(image);
        indexes.push_back(static_cast<unsigned>(m_images.size() - 1));
    }
    if (!indexes.empty()) {
        // A new photo invalidates any earlier upload address and any upload still running.
        m_photoURL.reset();
        ++m_photoGeneration;
        m_imagePicker->insertImagesAtIndexes(indexes);
    } else if (!images.empty()) {
        UIAlertViewExtend::showErrorMsg("无法读取所选图片");
    }
    updateSubmitState();
}

void CRegistViewController::imagePickerController(UIImagePickerController& picker,
                                                  const Dictionary& info) {
    const Value& value = info.get(UIImagePickerControllerOriginalImage);
    // A missing or non-image entry becomes null, which addImages reports as unreadable.
    auto image = std::dynamic_pointer_cast<UIImage>(value.object());
    picker.dismissViewControllerAnimated(true);
    addImages({image});
}

void CRegistViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    picker.dismissViewControllerAnimated(true);
}

void CRegistViewController::albumPickerDidFinishPicking(
    AlbumPickerController& picker, const std::vector<std::shared_ptr<UIImage>>& images) {
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
    addImages(images);
}

void CRegistViewController::albumPickerDidCancel(AlbumPickerController& picker) {
    picker.dismissViewControllerAnimated(true);
    UIApplication::sharedApplication()->setStatusBarHidden(false, UIStatusBarAnimation::Slide);
}

// --- Submission ---------------------------------------------------------------------------

void CRegistViewController::submit() {
    // Resigning the keyboard first runs textFieldDidEndEditing for the field being edited.
    endEditing();
    // Every field shows its own error; the first invalid one takes the keyboard.
    std::shared_ptr<UITextField> firstInvalid;
    // The map is ordered by row, so the topmost invalid field gets the keyboard.
    for (const auto& [row, field] : m_dicTextField)
        if (!checkUserInputField(*field) && !firstInvalid) firstInvalid = field;
    if (firstInvalid) {
        firstInvalid->becomeFirstResponder();
        updateSubmitState();
        return;
    }
    updateSubmitState();
    if (!m_canSubmit) return;
    // An address from an earlier upload is reused, so retrying after a failed registration sends
    // no new upload.
    if (m_photoURL && !m_photoURL->empty()) {
        sendRegistration();
        return;
    }
    uploadPhotoThenRegister();
}

void CRegistViewController::uploadPhotoThenRegister() {
    beginProgressViewPanel("图片上传中，请稍后...");
    auto image = m_images.front();
    // A fresh GUID name per attempt keeps concurrent or leftover temp files apart.
    const std::string path = FileManager::temporaryDirectory() + "/" +
                             text::lowercaseString(CGUID::GUIDString()) + ".jpg";
    if (!m_fileUploadHelper) m_fileUploadHelper = std::make_shared<CPackFileUp>();
    // The copy is captured so the background work keeps the uploader alive on its own.
    auto uploader = m_fileUploadHelper;
    std::weak_ptr<CRegistViewController> weak = selfRegist();
    // Taken now; any later add or delete bumps the counter and this upload's answer is dropped.
    const unsigned generation = m_photoGeneration;
    auto answer = [weak, generation](bool success, std::optional<std::string> address) {
        // Upload answers are moved to the main queue before touching the controller.
        DispatchQueue::main()->async([weak, generation, success, address] {
            auto me = weak.lock();
            if (!me) return;
            // A photo removed or replaced meanwhile: this address is not the photo's.
            if (generation != me->m_photoGeneration) {
                me->endProgressViewPanel();
                return;
            }
            me->photoUploaded(success, address);
        });
    };
    DispatchQueue::global()->async([image, path, uploader, answer] {
        // A failed scale or write removes any partial file and reports failure with no address.
        if (!writePhoto(image, path)) {
            FileManager::removeItem(path);
            answer(false, std::nullopt);
            return;
        }
        uploader->uploadFileType(
            1, path,
            [path, answer](bool success, const std::optional<std::string>& address,
                           const CPackFileUp::ErrorPtr&) {
                // The scaled copy is only needed for the upload.
                FileManager::removeItem(path);
                // An upload counts as successful only with a non-empty address.
                answer(success && address && !address->empty(), address);
            });
    });
}

void CRegistViewController::photoUploaded(bool success, const std::optional<std::string>& address) {
    endProgressViewPanel();
    // After "返回" the panel still closes, but no alert or registration follows.
    if (m_leaving) return;
    if (!success) {
        UIAlertViewExtend::showErrorMsg("图片上传失败，请再次尝试！");
        return;
    }
    m_photoURL = address;
    sendRegistration();
}

void CRegistViewController::sendRegistration() {
    // Stays 0 when no selector exists; submit cannot be enabled in that case.
    unsigned gender = 0;
    if (m_genderSelector) gender = m_genderSelector->currentSelectedIndex();
    // These four rows have placeholders, so makeCells created fields for each of them.
    auto record = registrationRecord(textField(kName)->text(), textField(kMobile)->text(),
                                     textField(kIdCard)->text(), gender, selectedAreaId(),
                                     textField(kSchool)->text(), m_photoURL.value_or(""));
    beginProgressViewPanel("注册信息上传中，请稍后...");
    if (!m_userManager) m_userManager = std::make_shared<CUserManager>();
    std::weak_ptr<CRegistViewController> weak = selfRegist();
    m_userManager->userRegisterWithObj(
        record, AccountForm::answerOnMain(weak, &CRegistViewController::registrationAnswered));
}

void CRegistViewController::registrationAnswered(int32_t result,
                                                 const std::shared_ptr<CAccountObj>&,
                                                 const std::shared_ptr<NSError>& error) {
    endProgressViewPanel();
    if (m_leaving) return;
    // Result 1 is success; confirming the alert closes the whole registration screen.
    if (result == 1) {
        std::weak_ptr<CRegistViewController> weak = selfRegist();
        auto alert = CAlertView_::initWithAlertView(
            "注册成功", "感谢您的注册，稍后会以短信告知您用户名和密码。",
            [weak](int) {
                if (auto me = weak.lock()) me->dismissViewControllerAnimated(true);
            },
            "确定", {});
        (void)alert;
        return;
    }
    // The server's message is shown when the error carries one, otherwise the fixed text.
    UIAlertViewExtend::showErrorMsg(AccountForm::serverMessageOr(error, "注册失败，请再次尝试！"));
}

void CRegistViewController::barLeftBtnClick(Object*) {
    // Set before dismissing, so any answer still in flight only closes its progress panel.
    m_leaving = true;
    endEditing();
    dismissViewControllerAnimated(true);
}

// --- Keyboard -----------------------------------------------------------------------------

bool CRegistViewController::keyboardWillShow(const Notification& notification) {
    // When the base class declines the notification, the table is left as it is.
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    // Insets the table above the keyboard and brings the row being edited into view.
    AccountForm::insetAboveKeyboard(notification, m_tableView ? m_tableView->tableView() : nullptr,
                                    static_cast<int>(m_curEditRow), true);
    return true;
}

bool CRegistViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    AccountForm::clearKeyboardInset(notification, m_tableView ? m_tableView->tableView() : nullptr);
    return true;
}
