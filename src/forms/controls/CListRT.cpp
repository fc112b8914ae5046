/*
 * A list control inside a full-screen rich-text page. It shows grouped rows as a table or, in tile
 * mode, as a collection of tiles, and can place a search bar above them. Rows come from the
 * attribute object's grouped data, or from its filter result while filtering.
 * CurrentListDataSource makes that choice, and the data-source and selection callbacks read rows
 * through rowAtIndexPath. didCreate must run after construction to attach the views, the search
 * bar and the download manager to this object as weak delegates. Row images download to paths the
 * screen supplies. An embedded view edits one row's parameters and writes them back on confirm.
 */
#include "CListRT.h"

#include <algorithm>

#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CListRTTileViewCell.h"
#include "CListRTTileViewLayout.h"
#include "CListRTTmpCell.h"
#include "CRichText.h"
#include "CTopicIconServices.h"
#include "CViewRT.h"
#include "Text.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "UIViewController.h"
#include "UIWindow.h"

namespace {

// Used when a keyboard notification carries no animation duration.
constexpr double kListRTKeyboardDuration = 0.25;
constexpr const char* kListRTImageDefault = "image_default";
constexpr const char* kListRTImageError = "image_error";
// A plain row kind: no tick, no field, no disclosure (statistics rows).
constexpr int kListRTPlainRow = -1;

// Keeps the order of the row's titles array. A row without one gives an empty vector, and callers
// then show an empty title.
std::vector<std::string> listRTTitles(const CRTRowDictionary& row) {
    std::vector<std::string> titles;
    if (const Array* list = row.get(listrowkey::kTitles).array()) {
        for (const Value& title : *list) titles.push_back(title.stringValue());
    }
    return titles;
}

// Statistics rows are drawn as plain rows and are skipped by selection, links and the embedded
// editor.
bool listRTIsStatisticsRow(const CRTRowDictionary& row) {
    return row.text(listrowkey::kHighlight) == listrowkey::kStatisticsRow;
}

// Returns empty when the row has no edit dictionary. Check rows treat only "1" as ticked.
std::string listRTEditValue(const CRTRowDictionary& row) {
    const Dictionary* edit = row.dictionary(listrowkey::kEdit);
    return edit ? edit->get(listrowkey::kEditValue).stringValue() : std::string();
}

// Marks the row as changed on screen with the value.
void listRTSetEdit(CRTRowDictionary& row, std::string value) {
    Dictionary* edit = row.dictionary(listrowkey::kEdit);
    if (!edit) {
        // After the temporary dictionary is stored, the pointer is looked up again so later writes
        // go into the stored copy.
        row.set(listrowkey::kEdit, Value(Dictionary()));
        edit = row.dictionary(listrowkey::kEdit);
    }
    edit->set(listrowkey::kEditFlag, Value("1"));
    edit->set(listrowkey::kEditValue, Value(std::move(value)));
}

// The file name of a URL: the last component of its path without query or fragment; empty
// when the path has none (no path, a trailing "/", "." or "..").
std::string listRTImageFileName(const std::string& url) {
    std::string text = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = text.find("://");
    const size_t pathStart = text.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos) return {};
    // A name that localFileName rejects becomes empty, the same as a URL without a path.
    return CFileHelper::localFileName(text.substr(text.rfind('/') + 1)).value_or("");
}

// This is the host for the embedded editor. With no key window it returns null, and callers then
// fall back to the screen bounds or skip adding the view.
UIView* listRTRootView() {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window) return nullptr;
    if (const auto& root = window->rootViewController()) return root->view().get();
    return window;
}

}  // namespace

// ---- Building -----------------------------------------------------------------------------------

CListRT::CListRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextFullScreenCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Lists the optional table, collection, drop-down and search-bar callbacks this object
    // implements. This is the same responds() scheme that screen() checks on its own delegate.
    OptionalMethods<UITableViewDelegateOp>::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::HeightForHeader,
         UITableViewDelegateOp::ViewForHeader, UITableViewDelegateOp::DidSelectRow});
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections});
    UICollectionViewDataSource::setResponds({UICollectionViewDataSourceOp::NumberOfSections});
    OptionalMethods<UICollectionViewDelegateOp>::setResponds(
        {UICollectionViewDelegateOp::DidSelectItem});
    CDropDownButtonDelegate::setResponds({CDropDownButtonDelegateOp::DropDownButtonClick});
    CCustomSearchBarDelegate::setResponds({CCustomSearchBarDelegateOp::BarCodeClicked,
                                           CCustomSearchBarDelegateOp::DropDownButtonClick,
                                           CCustomSearchBarDelegateOp::ShouldBeginEditing,
                                           CCustomSearchBarDelegateOp::TextDidChange,
                                           CCustomSearchBarDelegateOp::SearchButtonClicked,
                                           CCustomSearchBarDelegateOp::TextDidEndEditing});

    // The page builds the embedded controls in a frame of the screen less its margins.
    CGRect screen = UIScreen::mainScreen()->bounds();
    // Prefers the key window's bounds. The main screen's bounds are used only when no window
    // exists yet.
    if (UIWindow* window = UIApplication::sharedApplication()->keyWindow())
        screen = window->bounds();
    // The frame is inset 10 points at the sides and 60 at top and bottom. For a 375×667 window it
    // starts at (10, 60) and is 355×547.
    setContentFrame(CGRectInset(screen, 10, 60));

    const auto att = listAtt();
    // The bar is built only when at least one of its three parts is configured, and style carries
    // one bit per part.
    int style = 0;
    if (att && att->m_arSc()) style |= CCustomSearchBar::SearchField;
    if (att && att->m_gsaGn()) style |= CCustomSearchBar::DropDownButton;
    if (att && !att->m_szScan().value_or("").empty()) style |= CCustomSearchBar::ScanButton;
    CGRect area = bounds();
    if (style != 0) {
        m_bar = std::make_shared<CCustomSearchBar>(
            CGRectMake(0, 0, frame.size.width, kSearchBarHeight), style);
        if (const auto& field = m_bar->searchfield()) {
            field->setBorderStyle(UITextBorderStyle::None);
            field->setBackground(
                UIImageExtend::resizeableCenterImage(UIImage::imageNamed("searchbar_input_bg")));
        }
        if (const auto& button = m_bar->ddbtn()) button->setTitle(kAllChoice);
        addSubview(m_bar);
        // The list starts below the bar and loses the bar's height, so the two never overlap.
        area.origin.y += kSearchBarHeight;
        area.size.height -= kSearchBarHeight;
    }
    // Exactly one of m_tiles and m_table is created. listView and Reload rely on this.
    if (att && att->m_modetype() == kTileMode) {
        m_tiles =
            std::make_shared<CListRTTileView>(area, std::make_shared<CListRTTileViewLayout>());
        m_tiles->setBackgroundColor(UIColor::clearColor());
        m_tiles->setShowsVerticalScrollIndicator(false);
        m_tiles->registerClass<CListRTTileViewCell>(kTemplateCellId);
        addSubview(m_tiles);
    } else {
        m_table = std::make_shared<CCustomBaseTableView>(area, UITableViewStyle::Plain);
        m_table->setBackgroundColor(UIColor::whiteColor());
        m_table->setSeparatorColor(UIColorExtend::colorWithHex(kSeparatorColor));
        addSubview(m_table);
    }
    // The manager gets its delegate only in didCreate, so downloads must not be queued before
    // then.
    m_downloads = std::make_shared<CSimpleDownloadManager>();
}

CListRT::~CListRT() {
    // Cancels pending downloads so none of them completes into a destroyed control.
    if (m_downloads) m_downloads->cancelAllDownloadTask();
    // The embedded view is added to the root view, not to this control, so it has to be removed
    // separately.
    if (m_embedded) m_embedded->removeFromSuperview();
}

// The wiring happens here rather than in the constructor because each delegate is a weak pointer
// taken from self().
void CListRT::didCreate() {
    CRichTextFullScreenCtrl::didCreate();
    const auto me = self();
    if (m_table) {
        m_table->setDataSource(std::weak_ptr<UITableViewDataSource>(me));
        // The cast picks the UITableViewDelegate that is reached through
        // CCustomBaseTableViewDelegate.
        m_table->UITableView::setDelegate(std::weak_ptr<UITableViewDelegate>(
            std::static_pointer_cast<CCustomBaseTableViewDelegate>(me)));
    }
    if (m_tiles) {
        m_tiles->setDataSource(std::weak_ptr<UICollectionViewDataSource>(me));
        m_tiles->setDelegate(std::weak_ptr<UICollectionViewDelegate>(me));
    }
    if (m_bar) {
        m_bar->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(me));
        if (const auto& button = m_bar->ddbtn())
            button->setDelegate(std::weak_ptr<CDropDownButtonDelegate>(me));
    }
    m_downloads->initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate>(me));
}

std::shared_ptr<CListRT> CListRT::self() {
    // Assumes the shared control is this same CListRT.
    return std::static_pointer_cast<CListRT>(sharedCtrl());
}

std::shared_ptr<CListRTAtt> CListRT::listAtt() const {
    // Null when the attribute is not a CListRTAtt. Every caller then falls back to an empty or
    // default result.
    return std::dynamic_pointer_cast<CListRTAtt>(m_att());
}

CListRTDelegate* CListRT::screen(CListRTDelegateOp op) const {
    // The delegate is returned only if it is a CListRTDelegate that answers op. Otherwise the
    // caller skips that optional call.
    auto* found = dynamic_cast<CListRTDelegate*>(m_delegate().lock().get());
    return found && found->responds(op) ? found : nullptr;
}

bool CListRT::isTemplateList() const {
    const auto att = listAtt();
    const auto tmp = att ? att->m_template() : nullptr;
    // Only the store template counts as a template list. Other templates get a fixed row height
    // and the standard cells.
    return tmp &&
           tmp->m_szNo() == std::optional<std::string>(CListRTTmpDataOperation::kStoreTemplateNo);
}

UIView* CListRT::listView() const {
    // Tiles take precedence. The result is null only if neither view exists.
    if (m_tiles) return m_tiles.get();
    return m_table.get();
}

// ---- Page and form screen ------------------------------------------------------------------

void CListRT::setFrame(CGRect frame) {
    CRichTextFullScreenCtrl::setFrame(frame);
    if (UIView* list = listView()) {
        CGRect f = list->frame();
        // Keeps the list's top and stretches it to the new bottom, clamped at zero. Example: a
        // frame height of 500 with the list at y 44 gives a list height of 456.
        f.size.height = std::max<CGFloat>(0, frame.size.height - f.origin.y);
        list->setFrame(f);
    }
}

void CListRT::reSetFullScreenRichTextCtrl(CGRect rect) {
    CRichTextFullScreenCtrl::setFrame(rect);
    // The list area is the table, or in tile mode the tiles, which then follow the rectangle.
    if (UIView* list = listView()) list->setFrame(rect);
}

void CListRT::setArChildRTCtrls(CtrlList children) {
    CRichTextFullScreenCtrl::setArChildRTCtrls(children);
    // Only the first child is embedded, and only once. Later calls keep the existing editor.
    if (children.empty() || m_embedded) return;
    CGRect place = UIScreen::mainScreen()->bounds();
    if (UIView* root = listRTRootView()) place = root->bounds();
    m_embedded = std::make_shared<CListRTEmbeddedView>(place);
    const std::weak_ptr<CListRT> weakSelf = self();
    // The action captures a weak pointer so the button does not keep this control alive.
    m_embedded->addConfirmBtnTarget(this,
                                    UIControlAction{"embeddedViewConfirmBtnClicked:",
                                                    [weakSelf](UIControl&, UIEvent*) {
                                                        if (auto me = weakSelf.lock())
                                                            me->embeddedViewConfirmBtnClicked();
                                                    }},
                                    UIControlEventTouchUpInside);
    // The front child must be a CViewRT. If it is not, the cast leaves the editor without content.
    m_embedded->setContentView(std::dynamic_pointer_cast<CViewRT>(children.front()));
}

// Reloads both views, although only one of them exists.
void CListRT::Reload() {
    if (m_tiles) m_tiles->reloadData();
    if (m_table) m_table->reloadData();
}

void CListRT::ReloadStaticData() {
    Reload();
}

void CListRT::ReloadDynamicData() {
    const auto att = listAtt();
    // The template operation runs only outside tile mode. The first call creates it and later
    // calls rerun it.
    if (att && att->m_template() && att->m_modetype() != kTileMode) {
        if (!m_operation) {
            m_operation = CListRTTmpDataOperation::initWithListRTTmpNo(
                att->m_template()->m_szNo(),
                std::weak_ptr<CListRTTmpDataOperationDelegate>(self()));
        } else {
            m_operation->ReOperationData();
        }
    }
    // Shows the current rows at once. DataOperationFinish reloads again when the operation
    // completes.
    Reload();
}

void CListRT::CancelLoadDynamicData() {
    if (m_operation) m_operation->CancelOperationData();
}

void CListRT::CancelRequest() {
    m_downloads->cancelAllDownloadTask();
}

void CListRT::ResignFirstResponder() {
    if (m_bar) m_bar->resignFirstResponder();
    if (const auto field = m_editField.lock()) field->resignFirstResponder();
}

// Clamped at zero when the keyboard's edge is above the top of the list.
void CListRT::resizeListArea(CGFloat bottom) {
    UIView* list = listView();
    if (!list) return;
    CGRect f = list->frame();
    f.size.height = std::max<CGFloat>(0, bottom - f.origin.y);
    list->setFrame(f);
}

void CListRT::KeyBoardWillShow(CGFloat /*height*/, const Notification& noti) {
    // While the embedded editor is on screen it handles the keyboard itself, using the page's
    // current control, and the list is not resized.
    if (m_embedded && m_embedded->superview()) {
        std::shared_ptr<CRichTextCtrl> current;
        if (auto* page = dynamic_cast<CRichText*>(m_ctrldelegate().lock().get()))
            current = page->m_currentctrl();
        m_embedded->keyboardWillShowWithNoti(noti, current.get());
        return;
    }
    const Value* duration = noti.userInfo.find(UIKeyboardAnimationDurationUserInfoKey);
    // The list will end where the content frame left visible by this keyboard ends.
    const CGFloat bottom = CGRectGetMaxY(contentFrameWithKeyboardNoti(noti));
    const std::weak_ptr<CListRT> weakSelf = self();
    // The resize runs inside the animation. The weak capture lets a freed control skip it.
    UIView::animateWithDuration(duration ? duration->doubleValue() : kListRTKeyboardDuration,
                                [weakSelf, bottom] {
                                    if (auto me = weakSelf.lock()) me->resizeListArea(bottom);
                                });
    const auto field = m_editField.lock();
    // Only a field still being edited: a keyboard raised by the search bar does not scroll
    // the table to the row field edited last.
    if (m_table && field && field->isEditing() && field->superview()) {
        m_table->scrollRectToVisible(
            field->superview()->convertRectToView(field->frame(), m_table.get()), true);
    }
}

void CListRT::KeyBoardWillHide(CGFloat /*height*/, const Notification& noti) {
    if (m_embedded && m_embedded->superview()) {
        m_embedded->keyboardWillHideWithNoti(noti);
        return;
    }
    const Value* duration = noti.userInfo.find(UIKeyboardAnimationDurationUserInfoKey);
    // Uses the same bottom calculation as KeyBoardWillShow, so the list grows back to the frame
    // that the keyboard no longer covers.
    const CGFloat bottom = CGRectGetMaxY(contentFrameWithKeyboardNoti(noti));
    const std::weak_ptr<CListRT> weakSelf = self();
    UIView::animateWithDuration(duration ? duration->doubleValue() : kListRTKeyboardDuration,
                                [weakSelf, bottom] {
                                    if (auto me = weakSelf.lock()) me->resizeListArea(bottom);
                                });
}

std::shared_ptr<const CListRTGroups> CListRT::CurrentListDataSource() const {
    const auto att = listAtt();
    if (!att) return nullptr;
    // While filtering, the filter result replaces the grouped data for every callback that reads
    // rows through here.
    return m_filtering ? att->m_arFilterDataSource() : att->m_arGroupds();
}

CRTRowDictionaryPtr CListRT::rowAtIndexPath(const NSIndexPath& indexPath) const {
    const auto groups = CurrentListDataSource();
    // Negative or out-of-range paths give null, so callbacks tolerate paths that outlive a data
    // change.
    if (!groups || indexPath.section() < 0 ||
        static_cast<size_t>(indexPath.section()) >= groups->size())
        return nullptr;
    const auto& group = (*groups)[static_cast<size_t>(indexPath.section())];
    if (indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= group.size()) return nullptr;
    return group[static_cast<size_t>(indexPath.row())];
}

void CListRT::SimClickRow(int row) {
    const auto att = listAtt();
    // Only records the row's parameters as the selection, and only for section 0. No delegate is
    // told.
    const auto picked = rowAtIndexPath(NSIndexPath(0, row));
    if (!att || !picked) return;
    if (const Dictionary* values = picked->dictionary(listrowkey::kParameters))
        att->setM_dicSelecteditemdata(*values);
}

// A stored selection is returned once and then cleared. Otherwise the result holds only the key
// column of the last tapped row, or of row 0 of section 0. Example: key "id" with parameters {id:
// 7, name: x} gives {id: 7}. The result is empty without a key column or value.
Dictionary CListRT::m_dicSelrowdata() {
    const auto att = listAtt();
    if (!att) return {};
    if (auto selected = att->m_dicSelecteditemdata()) {
        att->setM_dicSelecteditemdata(std::nullopt);
        return *selected;
    }
    Dictionary result;
    const std::string keyColumn = att->m_szKeyid().value_or("");
    const auto row = rowAtIndexPath(m_selected.value_or(NSIndexPath(0, 0)));
    if (row && !keyColumn.empty()) {
        if (const Dictionary* values = row->dictionary(listrowkey::kParameters)) {
            if (const Value* value = values->find(keyColumn)) result.set(keyColumn, *value);
        }
    }
    return result;
}

// ---- Row actions ------------------------------------------------------------------------------

void CListRT::listLinkToIndexPath(const NSIndexPath& indexPath) {
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    // Statistics rows do nothing here. A row without parameters still stores an empty selection
    // before the screen is told of the click.
    if (!att || !row || listRTIsStatisticsRow(*row)) return;
    const Dictionary* values = row->dictionary(listrowkey::kParameters);
    att->setM_dicSelecteditemdata(values ? *values : Dictionary());
    if (auto* target = screen(CListRTDelegateOp::ItemClick))
        target->ListRTItemClick(*this, att->m_linkatt());
}

void CListRT::showEmbeddedViewForIndexPath(const NSIndexPath& indexPath) {
    const auto row = rowAtIndexPath(indexPath);
    if (!m_embedded || !row || listRTIsStatisticsRow(*row)) return;
    // setDicData receives the shared row, so confirmed edits land in the list's own data.
    m_editedRow = indexPath;
    m_embedded->setDicData(row);
    const auto titles = listRTTitles(*row);
    m_embedded->setTitle(titles.empty() ? std::string() : titles.front());
    // Without a root view the editor is not added, but showContentViewComplete is still called.
    if (UIView* root = listRTRootView()) {
        m_embedded->setFrame(root->bounds());
        root->addSubview(m_embedded);
    }
    m_embedded->showContentViewComplete(nullptr);
}

void CListRT::embeddedViewConfirmBtnClicked() {
    if (!m_embedded) return;
    const auto row = m_embedded->dicData();
    const auto content = m_embedded->contentView();
    // Copies each content control's text only into parameter keys that already exist, so no new
    // keys are added. The edit flag is set only if the row already has an edit dictionary.
    if (row) {
        if (Dictionary* values = row->dictionary(listrowkey::kParameters)) {
            if (content) {
                content->enumRichTextCtrl(
                    [values](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
                        const auto name = ctrl->m_att()->m_szKey();
                        if (!name || name->empty() || !values->contains(*name)) return;
                        values->set(*name, Value(ctrl->GetText(0)));
                    });
            }
        }
        if (Dictionary* edit = row->dictionary(listrowkey::kEdit))
            edit->set(listrowkey::kEditFlag, Value("1"));
    }
    if (content) content->ResignFirstResponder();
    const std::weak_ptr<CListRTEmbeddedView> weakView = m_embedded;
    // Removes the view after the hide finishes. The weak capture lets the control go away first.
    m_embedded->hideContentViewComplete([weakView] {
        if (auto view = weakView.lock()) view->removeFromSuperview();
    });
}

void CListRT::selectStateChange(bool selected, const NSIndexPath& indexPath) {
    // The tick is stored as edit value "1" or "0", which cellForRowAtIndexPath and the tile cells
    // read back.
    if (const auto row = rowAtIndexPath(indexPath)) listRTSetEdit(*row, selected ? "1" : "0");
}

// ---- Table ------------------------------------------------------------------------------------

int CListRT::numberOfSectionsInTableView(UITableView& /*table*/) {
    const auto groups = CurrentListDataSource();
    // Each group is one section.
    return groups ? static_cast<int>(groups->size()) : 0;
}

int CListRT::numberOfRowsInSection(UITableView& /*table*/, int section) {
    const auto groups = CurrentListDataSource();
    if (!groups || section < 0 || static_cast<size_t>(section) >= groups->size()) return 0;
    return static_cast<int>((*groups)[static_cast<size_t>(section)].size());
}

double CListRT::heightForHeaderInSection(UITableView& /*table*/, int /*section*/) {
    const auto groups = CurrentListDataSource();
    // Headers show only when there is more than one group.
    return groups && groups->size() > 1 ? kSectionHeaderHeight : 0;
}

std::shared_ptr<UIView> CListRT::viewForHeaderInSection(UITableView& table, int section) {
    const auto att = listAtt();
    // Without a group key there is no header view, even though space for one may still be
    // reserved.
    if (!att || att->m_szGs().value_or("").empty()) return nullptr;
    const auto first = rowAtIndexPath(NSIndexPath(section, 0));
    auto background = std::make_shared<UIImageView>(
        UIImage::imageNamed("tbv_sectionheadbg.png")
            ? UIImage::imageNamed("tbv_sectionheadbg.png")->stretchableImageWithLeftCapWidth(1, 1)
            : nullptr);
    background->setFrame(CGRectMake(0, 0, table.bounds().size.width, kSectionHeaderHeight));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 200, kSectionHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(13));
    // Takes the title from the first row of the section, or shows empty if the section has no
    // rows.
    label->setText(first ? first->text(listrowkey::kGroupTitle) : std::string());
    background->addSubview(label);
    return background;
}

double CListRT::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    if (!att || !row) return CListRTCell::kMinHeight;
    // Order of choice: other templates get a fixed height, and the store template computes its
    // height from the row. Standard rows get their height from the type, a square head image when
    // an image URL is set, the titles and segmentRate.
    if (att->m_template() && !isTemplateList()) return CListRTTmpCell::kOtherTemplateHeight;
    const CGFloat width = table.bounds().size.width;
    if (isTemplateList()) return CListRTTmpCell::heightWithData(*row, att->m_template(), width);
    const bool image = !row->text(listrowkey::kImageUrl).empty();
    // Statistics rows are measured as plain rows, matching the cell they get.
    const int type = listRTIsStatisticsRow(*row) ? kListRTPlainRow : att->m_itemtype();
    return CListRTCell::cellHeightWithType(
        type, image ? CGSizeMake(kHeadImageSide, kHeadImageSide) : CGSizeZero, width,
        listRTTitles(*row), att->segmentRate());
}

std::shared_ptr<UITableViewCell> CListRT::cellForRowAtIndexPath(UITableView& table,
                                                                const NSIndexPath& indexPath) {
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    // Always returns a cell, even a blank one, when the row or attribute is missing.
    if (!att || !row) return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
    if (isTemplateList()) {
        auto cell = std::dynamic_pointer_cast<CListRTTmpCell>(
            table.dequeueReusableCellWithIdentifier(kTemplateCellId));
        if (!cell)
            cell =
                CListRTTmpCell::InitWithListRTTmpNo(att->m_template()->m_szNo(), kTemplateCellId);
        // The frame is set before the update so the cell lays out at this row's height.
        cell->setFrame(
            CGRectMake(0, 0, table.bounds().size.width, heightForRowAtIndexPath(table, indexPath)));
        cell->updateWithDataFrameAtt(att->m_frameatt(), att->m_template(), *row);
        return cell;
    }

    const bool statistics = listRTIsStatisticsRow(*row);
    const int type = statistics ? kListRTPlainRow : att->m_itemtype();
    const std::string url = row->text(listrowkey::kImageUrl);
    // Only a URL that contains "http" gets the default picture and a download.
    const bool remote = text::containsString(url, "http");
    const auto headImage = remote ? UIImage::imageNamed(kListRTImageDefault) : nullptr;
    // Separate reuse ids keep statistics, image and plain cells apart, so a reused cell already
    // has the right layout.
    const std::string reuse = statistics ? kStatisticCellId : remote ? kImageCellId : kNormalCellId;
    const auto titles = listRTTitles(*row);
    auto cell =
        std::dynamic_pointer_cast<CListRTCell>(table.dequeueReusableCellWithIdentifier(reuse));
    // A reused cell is refreshed in place. Only a new cell gets its delegate set, once.
    if (cell) {
        cell->updateContentWithType(type, headImage, titles, att->segmentRate());
    } else {
        cell = CListRTCell::initWithReuseIdentifier(reuse, type, headImage, titles,
                                                    att->segmentRate());
        cell->setDelegate(std::weak_ptr<CListRTCellDelegate>(self()));
    }
    // These values are set on every pass because reused cells still hold the previous row's tick
    // or text.
    if (type == CListRTCell::kCheckRow) cell->setSelectorStatus(listRTEditValue(*row) == "1");
    if (type == CListRTCell::kEntryRow && cell->textField())
        cell->textField()->setText(listRTEditValue(*row));
    if (remote) loadRowImage(*cell, *row, indexPath);
    // Highlighted rows get a light blue background. All other rows are reset to white.
    cell->setBackgroundColor(row->text(listrowkey::kHighlight) == listrowkey::kHighlightYes
                                 ? UIColorExtend::flatLightBlueColor()
                                 : UIColor::whiteColor());
    return cell;
}

void CListRT::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (m_bar) m_bar->resignFirstResponder();
    // Recorded before the checks, so m_dicSelrowdata can read the tapped row even when it is a
    // statistics row.
    m_selected = indexPath;
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    if (!att || !row || listRTIsStatisticsRow(*row)) return;
    // Click rows open the embedded editor if one exists, or go through listLinkToIndexPath
    // otherwise.
    if (att->m_itemtype() == CListRTCell::kClickRow) {
        if (m_embedded) {
            showEmbeddedViewForIndexPath(indexPath);
        } else {
            listLinkToIndexPath(indexPath);
        }
        return;
    }
    if (att->m_itemtype() != CListRTCell::kCheckRow || isTemplateList()) return;
    const auto cell =
        std::dynamic_pointer_cast<CListRTCell>(table.cellForRowAtIndexPath(indexPath));
    // A visible cell flips its own tick. Otherwise the stored value flips, so stored "1" with no
    // cell becomes "0".
    const bool selected = cell ? !cell->selectorStatus() : listRTEditValue(*row) != "1";
    if (cell) cell->setSelectorStatus(selected, true);
    selectStateChange(selected, indexPath);
}

// ---- Row images ---------------------------------------------------------------------------------

std::optional<std::string> CListRT::imageStorePathForURL(const std::string& url) const {
    // A path is returned only if the URL names a file and the screen answers with a non-empty
    // store path.
    const std::string name = listRTImageFileName(url);
    if (name.empty()) return std::nullopt;
    auto* target = screen(CListRTDelegateOp::ImageStorePath);
    if (!target) return std::nullopt;
    auto path = target->ImageStorePath(name);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

void CListRT::loadRowImage(CListRTCell& cell, const CRTRowDictionary& constRow,
                           const NSIndexPath& indexPath) {
    // The row is written to, through the const_cast, so the image path and any failure stay on the
    // shared row.
    auto& row = const_cast<CRTRowDictionary&>(constRow);
    const std::string url = row.text(listrowkey::kImageUrl);
    const auto path = imageStorePathForURL(url);
    const auto showError = [&cell] {
        cell.setIsDownloadingImage(false);
        if (cell.headImageView())
            cell.headImageView()->setImage(UIImage::imageNamed(kListRTImageError));
    };
    if (!path) {
        // A URL that names no file cannot be kept: the row shows the error picture.
        cell.setImagePath("");
        row.set(listrowkey::kImageError, Value(listrowkey::kImageErrorValue));
        showError();
        return;
    }
    cell.setImagePath(*path);
    // The row names its file however far the download has gone: a row of a URL that another
    // row fetched a moment ago is told of that fetch's end like the row that queued it.
    row.set(listrowkey::kImagePath, Value(*path));
    // A row whose download has failed shows the error picture again and is not fetched again.
    if (row.text(listrowkey::kImageError) == listrowkey::kImageErrorValue) {
        showError();
        return;
    }
    // A file already on disk is shown directly, without a download.
    if (CFileHelper::isFileExist(*path)) {
        cell.setIsDownloadingImage(false);
        if (cell.headImageView())
            cell.headImageView()->setImage(UIImage::imageWithContentsOfFile(*path));
        return;
    }
    cell.setIsDownloadingImage(true);
    // One download per URL. Its tag holds the section and row.
    if (!m_downloads->isContainDownloadURL(url))
        m_downloads->addDownloadTask(
            url, *path, Value(Array{Value(indexPath.section()), Value(indexPath.row())}));
}

void CListRT::imageFinished(const std::string& path, bool success) {
    if (m_table) {
        // Visible table cells are matched by the path each cell stores.
        for (const auto& visible : m_table->visibleCells()) {
            const auto cell = std::dynamic_pointer_cast<CListRTCell>(visible);
            if (!cell || cell->imagePath() != path) continue;
            cell->setIsDownloadingImage(false);
            if (!cell->headImageView()) continue;
            cell->headImageView()->setImage(success ? UIImage::imageWithContentsOfFile(path)
                                                    : UIImage::imageNamed(kListRTImageError));
        }
    }
    const auto att = listAtt();
    // Scans only the grouped data, not the filter result. Success clears the row's failure mark,
    // and failure sets it so loadRowImage shows the error instead of fetching again.
    const auto groups = att ? att->m_arGroupds() : nullptr;
    if (!groups) return;
    for (const auto& group : *groups) {
        for (const auto& row : group) {
            if (!row || row->text(listrowkey::kImagePath) != path) continue;
            if (success) {
                row->remove(listrowkey::kImageError);
            } else {
                row->set(listrowkey::kImageError, Value(listrowkey::kImageErrorValue));
            }
        }
    }
}

void CListRT::simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& /*manager*/,
                                                    const CSimpleDownloadTaskTagPtr& tag) {
    const std::weak_ptr<CListRT> weakSelf = self();
    const std::string path = tag ? tag->filePath() : std::string();
    // The result is handled on the main thread. A control freed meanwhile ignores it.
    dispatchMainThread(false, [weakSelf, path] {
        if (auto me = weakSelf.lock()) me->imageFinished(path, true);
    });
}

void CListRT::simpleDownloadManagerTagError(CSimpleDownloadManager& /*manager*/,
                                            const CSimpleDownloadTaskTagPtr& tag,
                                            const std::shared_ptr<NSError>& /*error*/) {
    const std::weak_ptr<CListRT> weakSelf = self();
    const std::string path = tag ? tag->filePath() : std::string();
    // Same as a finished download, but the rows are marked as failed.
    dispatchMainThread(false, [weakSelf, path] {
        if (auto me = weakSelf.lock()) me->imageFinished(path, false);
    });
}

void CListRT::simpleDownloadManagerCancelRequest(CSimpleDownloadManager& /*manager*/,
                                                 const CSimpleDownloadTaskTagPtr& /*tag*/) {
    const std::weak_ptr<CListRT> weakSelf = self();
    // A cancel stops the spinner on every visible cell, whichever download the tag names.
    dispatchMainQueueAsync([weakSelf] {
        const auto me = weakSelf.lock();
        if (!me || !me->m_table) return;
        for (const auto& visible : me->m_table->visibleCells()) {
            if (const auto cell = std::dynamic_pointer_cast<CListRTCell>(visible))
                cell->setIsDownloadingImage(false);
        }
    });
}

// ---- Tiles
// ----------------------------------------------------------------------------------------

int CListRT::numberOfSectionsInCollectionView(UICollectionView& /*view*/) {
    const auto groups = CurrentListDataSource();
    // Tiles use the same groups as the table.
    return groups ? static_cast<int>(groups->size()) : 0;
}

int CListRT::numberOfItemsInSection(UICollectionView& /*view*/, int section) {
    const auto groups = CurrentListDataSource();
    if (!groups || section < 0 || static_cast<size_t>(section) >= groups->size()) return 0;
    return static_cast<int>((*groups)[static_cast<size_t>(section)].size());
}

std::shared_ptr<UICollectionViewCell> CListRT::cellForItemAtIndexPath(
    UICollectionView& view, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CListRTTileViewCell>(
        view.dequeueReusableCellWithReuseIdentifier(kTemplateCellId, indexPath));
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    // The dequeued cell may be null, and it is returned as it is.
    if (!cell || !att || !row) return cell;
    const std::string colour = row->text(listrowkey::kImageUrl);
    std::shared_ptr<UIColor> background;
    // Tiles read the image URL field as a colour. "#FF8800" becomes "0xFF8800". Other values take
    // the topic colour for the row index, and flat blue is the last fallback.
    if (!colour.empty() && colour.front() == '#') {
        background = UIColorExtend::colorWithHexString("0x" + colour.substr(1));
    } else if (const auto topics = CTopicIconServices::shared()) {
        background = topics->topiceIconBackgroundColorForAffairIndex(
            static_cast<unsigned>(std::max(0, indexPath.row())));
    }
    cell->setBackgroundColor(background ? background : UIColorExtend::flatBlueColor());
    const auto titles = listRTTitles(*row);
    cell->titleLable()->setText(titles.empty() ? std::string() : titles.front());
    if (att->m_itemtype() == CListRTCell::kCheckRow)
        cell->setIsSelected(listRTEditValue(*row) == "1");
    // The belt shows kUploaded when the row's upload field is "1", and an empty title otherwise.
    cell->setBeltTitle(row->text(listrowkey::kUpload) == "1" ? kUploaded : "");
    return cell;
}

// Same as table selection, but without deselecting or recording m_selected. Template lists toggle
// here too.
void CListRT::didSelectItemAtIndexPath(UICollectionView& view, const NSIndexPath& indexPath) {
    if (m_bar) m_bar->resignFirstResponder();
    const auto att = listAtt();
    const auto row = rowAtIndexPath(indexPath);
    if (!att || !row || listRTIsStatisticsRow(*row)) return;
    if (att->m_itemtype() == CListRTCell::kClickRow) {
        if (m_embedded) {
            showEmbeddedViewForIndexPath(indexPath);
        } else {
            listLinkToIndexPath(indexPath);
        }
        return;
    }
    if (att->m_itemtype() != CListRTCell::kCheckRow) return;
    const auto cell =
        std::dynamic_pointer_cast<CListRTTileViewCell>(view.cellForItemAtIndexPath(indexPath));
    // Flips the visible tile's tick, or the stored value if the tile is not shown.
    const bool selected = cell ? !cell->isSelected() : listRTEditValue(*row) != "1";
    if (cell) cell->setIsSelected(selected);
    selectStateChange(selected, indexPath);
}

// ---- Cells --------------------------------------------------------------------------------------

void CListRT::listRTCellTextFieldDidBeginEditing(CListRTCell& cell) {
    // Remembered so the keyboard can scroll to this field and so ResignFirstResponder and
    // barCodeClicked can dismiss it.
    m_editField = cell.textField();
    if (const auto page = m_ctrldelegate().lock())
        page->TextFieldDidBeginEditing(*this, cell.textField().get());
}

void CListRT::listRTCellTextFieldDidEndEditing(CListRTCell& cell) {
    if (const auto page = m_ctrldelegate().lock())
        page->TextFieldDidEndEditing(*this, cell.textField().get());
}

void CListRT::listRTCellTextFieldValueDidChange(CListRTCell& cell) {
    if (!m_table || !cell.textField()) return;
    // Text from a cell the table no longer places is dropped.
    const auto path = m_table->indexPathForCell(cell);
    if (!path) return;
    // Typed text is stored as the row's edit value, which refills the field when the cell is
    // reused.
    if (const auto row = rowAtIndexPath(*path)) listRTSetEdit(*row, cell.textField()->text());
}

// ---- Search
// ---------------------------------------------------------------------------------------

void CListRT::runSearch(const std::string& text, bool isScan) {
    // The result lands in the attribute's filter data. Callers must Reload to show it.
    if (const auto att = listAtt()) att->searchWithContent(text, isScan);
    m_filtering = true;
}

void CListRT::stopFiltering() {
    m_filtering = false;
}

bool CListRT::searchBarShouldBeginEditing(CCustomSearchBar& bar) {
    if (const auto& field = bar.searchfield()) {
        field->setReturnKeyType(UIReturnKeyDone);
        if (const auto page = m_ctrldelegate().lock())
            page->TextFieldDidBeginEditing(*this, field.get());
    }
    return true;
}

void CListRT::searchBarTextDidEndEditing(CCustomSearchBar& bar) {
    if (const auto page = m_ctrldelegate().lock())
        page->TextFieldDidEndEditing(*this, bar.searchfield().get());
}

void CListRT::searchBarTextDidChange(CCustomSearchBar& /*bar*/, const std::string& text) {
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    // Empty text still filters while the drop-down shows a choice other than index 0. Otherwise
    // filtering stops.
    if (!text.empty()) {
        runSearch(text, false);
    } else if (choices && choices->m_nDefault() != 0) {
        // The drop-down's choice alone still filters.
        runSearch(text, false);
    } else {
        stopFiltering();
    }
    Reload();
}

bool CListRT::searchBarSearchButtonClicked(CCustomSearchBar& bar) {
    bar.resignFirstResponder();
    return true;
}

void CListRT::dropDownButtonClick(CCustomSearchBar& /*bar*/, CDropDownButton& button) {
    dropDownButtonClick(button);
}

void CListRT::dropDownButtonClick(CDropDownButton& button) {
    // The page opens the choices. It answers through the picker callbacks below.
    if (m_bar) m_bar->resignFirstResponder();
    if (const auto page = m_ctrldelegate().lock()) page->ListRTSearchFilterClick(*this, &button);
}

int CListRT::numberOfRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    // One picker row per value in the drop-down's list. There are none without the attribute or
    // list.
    return choices && choices->m_qdValue() ? static_cast<int>(choices->m_qdValue()->count()) : 0;
}

std::string CListRT::pickerPanelViewControllerTitleForRow(CPickerPanelViewController& /*panel*/,
                                                          int row, int /*component*/) {
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    if (!choices || !choices->m_qdValue() || row < 0 ||
        static_cast<size_t>(row) >= choices->m_qdValue()->count())
        return {};
    return choices->m_qdValue()->getValueForIndex(static_cast<size_t>(row)).stringValue();
}

int CListRT::defaultRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    return choices ? choices->m_nDefault() : 0;
}

void CListRT::pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                          int row) {
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    if (!choices || !choices->m_qdValue() || row < 0 ||
        static_cast<size_t>(row) >= choices->m_qdValue()->count())
        return;
    const std::string text = m_bar ? m_bar->searchText() : std::string();
    // Picking the current choice again with no text changes nothing.
    if (row == choices->m_nDefault() && text.empty()) return;
    // The choice is stored before searching, so runSearch sees the new index.
    choices->setM_nDefault(row);
    if (m_bar && m_bar->ddbtn())
        m_bar->ddbtn()->setTitle(pickerPanelViewControllerTitleForRow(panel, row, 0));
    // Choice 0 with empty text stops filtering. Any other combination searches with the current
    // text.
    if (row == 0 && text.empty()) {
        stopFiltering();
    } else {
        runSearch(text, false);
    }
    Reload();
}

void CListRT::barCodeClicked(CCustomSearchBar& /*bar*/) {
    if (const auto field = m_editField.lock()) field->resignFirstResponder();
    if (const auto page = m_ctrldelegate().lock()) page->ListRTBarCodeClick(*this);
}

void CListRT::imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                         const std::vector<ZBarSymbol>& symbols,
                                                         CGImageRef /*image*/) {
    // The reader closes before the result is handled, whether or not it found symbols.
    reader.dismissViewControllerAnimated(true);
    // A reading without symbols changes nothing.
    if (symbols.empty()) return;
    // Only the first symbol is used.
    const std::string data = symbols.front().data;
    if (m_bar && m_bar->searchfield()) m_bar->searchfield()->setText(data);
    const auto att = listAtt();
    const auto choices = att ? att->m_gsaGn() : nullptr;
    // A drop-down showing a title is set back to the first choice, or to kAllChoice without
    // choices, so the scan searches unfiltered by category.
    if (m_bar && m_bar->ddbtn() && !m_bar->ddbtn()->title().empty()) {
        m_bar->ddbtn()->reset();
        if (choices) choices->setM_nDefault(0);
        std::string first = kAllChoice;
        if (choices && choices->m_qdValue() && choices->m_qdValue()->count() > 0)
            first = choices->m_qdValue()->getValueForIndex(0).stringValue();
        m_bar->ddbtn()->setTitle(first);
    }
    runSearch(data, true);
    Reload();
}

// ---- Distances ----------------------------------------------------------------------------------

std::shared_ptr<const CListRTGroups> CListRT::GetListRTAttData(CListRTTmpDataOperation& /*op*/) {
    // The template operation reads whichever rows are currently shown.
    return CurrentListDataSource();
}

void CListRT::DataOperationFinish(CListRTTmpDataOperation& /*op*/) {
    // The finished operation's rows are shown by reloading the list.
    Reload();
}
