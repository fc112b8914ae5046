/*
 * Drives the favourites table from the data manager it creates in viewDidLoad. Every table
 * callback maps a section number to notices or files through sectionKind, so the mapping follows
 * the current counts, not a fixed index. A tap either toggles an item's selection in batch mode,
 * or marks the item read and opens it. The manager does the store work, and the page updates the
 * visible cell directly. The toolbar's confirm hands the selection to the manager, which later
 * calls back with the rows and sections to animate away, and infoDataUpdate clears every selection
 * and reloads the whole table.
 */
#include "CInfoCollectListViewController.h"

#include "CAlertView.h"
#include "CFileView.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

// Declares the optional table operations this page implements: the section count on the data
// source side, and the header height and header view on the delegate side.
CInfoCollectListViewController::CInfoCollectListViewController(CGRect frame, ParamPtr param)
    : CInfoBaseViewController(frame, std::move(param)) {
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections});
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForHeader, UITableViewDelegateOp::ViewForHeader});
}

CInfoCollectListViewController::~CInfoCollectListViewController() {
    // Ends the data manager's outstanding requests as the page goes away; the guard covers a page
    // destroyed before viewDidLoad created the manager.
    if (_dataManager) _dataManager->terminateRequest(true);
}

std::shared_ptr<CInfoCollectListViewController> CInfoCollectListViewController::page() {
    // The page's own shared pointer, downcast from the base's self(), so it can be handed out as a
    // weak delegate to the manager and the cells.
    return std::static_pointer_cast<CInfoCollectListViewController>(self());
}

void CInfoCollectListViewController::viewDidLoad() {
    CInfoBaseViewController::viewDidLoad();
    // The table has to exist before the manager, because initWithDelegate loads at once and the
    // resulting update reloads the table; batch mode starts off.
    createListTable(CustomTableViewPlain);
    _bCollecting = false;
    // The manager holds the page only weakly, so the page owning _dataManager makes no ownership
    // cycle.
    _dataManager = CInfoCollectListDataManager::initWithDelegate(
        std::weak_ptr<CInfoCollectListDataManagerDelegate>(page()));
}

// --- Menu and batch mode ------------------------------------------------------------------------

std::optional<std::vector<std::string>> CInfoCollectListViewController::rightMenuTitles() {
    // The single menu item toggles batch mode, and its title follows _bCollecting.
    return std::vector<std::string>{_bCollecting ? kMenuCancelDelete : kMenuDelete};
}

void CInfoCollectListViewController::selectRightMenuItemAtIndex(unsigned index) {
    // A batch animation is running while the view takes no touches.
    if (index != 0 || !view()->isUserInteractionEnabled()) return;
    // Only item 0 exists; it switches batch mode on or off.
    _bCollecting ? cancelCollect() : startCollect();
}

std::shared_ptr<CInfoCollectToolBar> CInfoCollectListViewController::createCollectToolBar() {
    // Cancel keeps the base page's title, and confirm is labelled with kDeleteTitle.
    return std::make_shared<CInfoCollectToolBar>(kCancelTitle, kDeleteTitle);
}

void CInfoCollectListViewController::startCollect() {
    // Entering and leaving batch mode are left to the base page, with no completion block.
    showCollectMode(nullptr);
}

void CInfoCollectListViewController::cancelCollect() {
    hideCollectMode(false, nullptr);
}

void CInfoCollectListViewController::collectToolBarConfirmBtnClecked() {
    // The block holds the page weakly, because the manager calls it only after the store has
    // recorded the removal, and by then the page may be gone.
    std::weak_ptr<CInfoCollectListViewController> weak = page();
    _dataManager->confirmDeleteComplete(
        [weak](const NSIndexSet& sections, const std::vector<NSIndexPath>& rows) {
            auto self = weak.lock();
            // The arrays have already changed even when the page or its table is gone; there is
            // then simply nothing to animate.
            if (!self || !self->m_ctable) return;
            auto& table = *self->m_ctable;
            table.beginUpdates();
            if (!rows.empty())
                table.deleteRowsAtIndexPaths(rows, UITableViewRowAnimation::Automatic);
            if (sections.count() > 0)
                table.deleteSections(sections, UITableViewRowAnimation::Automatic);
            table.endUpdates();
        });
    // Batch mode ends at once, without waiting for the store to confirm the removal.
    cancelCollect();
}

// Clears the selection flag on every item in both arrays; it serves as the base page's hook and
// also runs on each data update.
void CInfoCollectListViewController::resetSelectState() {
    if (!_dataManager) return;
    for (const auto& item : _dataManager->m_arNotiData()) item->setM_bSelected(false);
    for (const auto& item : _dataManager->m_arFileData()) item->setM_bSelected(false);
}

// --- Data manager -------------------------------------------------------------------------------

void CInfoCollectListViewController::infoDataUpdate() {
    // Selections do not survive a reload: the flags are cleared before the table asks for its
    // cells again.
    resetSelectState();
    reloadData();
}

void CInfoCollectListViewController::infoDataError(const std::shared_ptr<NSError>& error) {
    // The alert shows the error's domain, which for this manager's errors is its kErrorDomain
    // text.
    if (error) UIAlertViewExtend::showErrorMsg(error->domain());
}

void CInfoCollectListViewController::reloadData() {
    // Before the table exists there is nothing to reload.
    if (auto table = customTable()) table->reloadData();
}

bool CInfoCollectListViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    // These three forward to the base page, so the manager-delegate declarations and the base
    // page's share one body.
    return CInfoBaseViewController::respondsTo(op);
}

void CInfoCollectListViewController::beginProgressView(const Manager& manager) {
    CInfoBaseViewController::beginProgressView(manager);
}

void CInfoCollectListViewController::endProgressView(const Manager& manager) {
    CInfoBaseViewController::endProgressView(manager);
}

// --- Table --------------------------------------------------------------------------------------

int CInfoCollectListViewController::numberOfSectionsInTableView(UITableView&) {
    // Gives 0, 1 or 2 sections, since only non-empty arrays get one; with no favourites at all the
    // table has no sections.
    return _dataManager ? _dataManager->numberOfSections() : 0;
}

int CInfoCollectListViewController::numberOfRowsInSection(UITableView&, int section) {
    if (!_dataManager) return 0;
    // Section numbers shift with the counts: with no notices, section 0 is the files.
    switch (_dataManager->sectionKind(section)) {
        case CInfoCollectListDataManager::Section::Notices:
            return static_cast<int>(_dataManager->m_arNotiData().size());
        case CInfoCollectListDataManager::Section::Files:
            return static_cast<int>(_dataManager->m_arFileData().size());
        case CInfoCollectListDataManager::Section::None:
            return 0;
    }
    return 0;
}

std::shared_ptr<UITableViewCell> CInfoCollectListViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    const size_t row = static_cast<size_t>(path.row());
    // Any section that is not notices, including None, is given a file cell.
    if (_dataManager->sectionKind(path.section()) ==
        CInfoCollectListDataManager::Section::Notices) {
        auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
            table.dequeueReusableCellWithIdentifier(kNotiCellIdentifier));
        // A cell is created only when none can be reused; the page is set as its delegate at
        // creation, so reused cells already report to it.
        if (!cell)
            cell = CInfoNotiListCell::initWithReuseIdentifier(
                kNotiCellIdentifier, std::weak_ptr<CInfoNotiListCellDelegate>(page()));
        const auto& list = _dataManager->m_arNotiData();
        // A row past the array's end passes null instead of reading out of range; _bCollecting
        // decides whether the selector shows, and the margin is 0.
        cell->updateCellWithData(row < list.size() ? list[row] : nullptr, _bCollecting, 0);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<CInfoFileListCell>(
        table.dequeueReusableCellWithIdentifier(kFileCellIdentifier));
    if (!cell)
        cell = CInfoFileListCell::initWithReuseIdentifier(
            kFileCellIdentifier, std::weak_ptr<CInfoFileListCellDelegate>(page()));
    const auto& list = _dataManager->m_arFileData();
    // For a file cell, null data only stores the margin, so the cell keeps whatever a previous row
    // put in it.
    cell->updateCellWithData(row < list.size() ? list[row] : nullptr, _bCollecting, 0);
    return cell;
}

double CInfoCollectListViewController::heightForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& path) {
    if (_dataManager->sectionKind(path.section()) ==
        CInfoCollectListDataManager::Section::Notices) {
        const auto& list = _dataManager->m_arNotiData();
        const size_t row = static_cast<size_t>(path.row());
        // Notice rows grow with their summary wrapped to the table width; a row past the end is
        // measured as having no summary.
        return CInfoNotiListCell::heightWithSummary(
            row < list.size() ? list[row]->m_notiObj()->szSummy() : std::nullopt,
            table.bounds().size.width);
    }
    // All file rows have the same height, whatever the item.
    return CInfoFileListCell::heightWithDownloadState();
}

double CInfoCollectListViewController::heightForHeaderInSection(UITableView&, int) {
    return kHeaderHeight;
}

std::shared_ptr<UIView> CInfoCollectListViewController::viewForHeaderInSection(UITableView& table,
                                                                               int section) {
    const CGFloat width = table.bounds().size.width;
    // A fresh header is built for each request: a kHeaderHeight strip with the section image at
    // half opacity behind a bold title inset 10 points on each side.
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(UIColor::clearColor());
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 0, width, kHeaderHeight));
    if (auto image = UIImage::imageNamed("ab_sectionviewbg"))
        background->setImage(image->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 0, 0, 0)));
    background->setAlpha(0.5);
    header->addSubview(background);
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, width - 20, kHeaderHeight));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(kHeaderFontSize));
    // Any section that is not notices is titled as files.
    label->setText(_dataManager->sectionKind(section) ==
                           CInfoCollectListDataManager::Section::Notices
                       ? kNotiSectionTitle
                       : kFileSectionTitle);
    header->addSubview(label);
    return header;
}

void CInfoCollectListViewController::didSelectRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const size_t row = static_cast<size_t>(path.row());
    const auto kind = _dataManager->sectionKind(path.section());
    std::shared_ptr<CInfoListData> item;
    // Finds the item by section kind with the row bounds-checked; a tap on a row with no item does
    // nothing.
    if (kind == CInfoCollectListDataManager::Section::Notices &&
        row < _dataManager->m_arNotiData().size())
        item = _dataManager->m_arNotiData()[row];
    else if (kind == CInfoCollectListDataManager::Section::Files &&
             row < _dataManager->m_arFileData().size())
        item = _dataManager->m_arFileData()[row];
    if (!item) return;
    auto cell = table.cellForRowAtIndexPath(path);
    // At most one of the two casts succeeds; each cell update below is skipped when its pointer is
    // null.
    auto notiCell = std::dynamic_pointer_cast<CInfoNotiListCell>(cell);
    auto fileCell = std::dynamic_pointer_cast<CInfoFileListCell>(cell);
    // In batch mode a tap flips the selection in the manager's item and in the visible cell,
    // without reloading the row.
    if (_bCollecting) {
        const bool state = !item->m_bSelected();
        _dataManager->selectStateChangeAtRow(row, path.section(), state);
        if (notiCell) notiCell->setCellViewSelectState(state);
        if (fileCell) fileCell->setCellViewSelectState(state);
        return;
    }
    // Outside batch mode an unread item is first marked read through the manager and on the cell,
    // then opened; already read items open directly.
    if (!item->m_bReaded()) {
        _dataManager->readStateChangeAtRow(row, path.section(), true);
        if (notiCell) notiCell->setCellViewReadState(true);
        if (fileCell) fileCell->setCellViewReadState(true);
    }
    // Notices are opened by the page's delegate, and files open from their stored path.
    if (kind == CInfoCollectListDataManager::Section::Notices) {
        if (auto d = delegate()) d->infoBaseVclShowContentWithData(*this, item);
        return;
    }
    CFileView::loadWithPath(std::static_pointer_cast<CInfoFileSummaryData>(item)->m_szPath());
}

void CInfoCollectListViewController::cellSelectedState(UITableViewCell& cell, bool state) {
    // A selector tap comes from the cell, so its row is looked up in the table; a cell no longer
    // in the table gives no path and changes nothing.
    if (!m_ctable || !_dataManager) return;
    if (auto path = m_ctable->indexPathForCell(cell))
        _dataManager->selectStateChangeAtRow(static_cast<size_t>(path->row()), path->section(),
                                             state);
}

void CInfoCollectListViewController::infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell,
                                                                        bool state) {
    cellSelectedState(cell, state);
}

void CInfoCollectListViewController::infoFileTableViewCellSelectedState(CInfoFileListCell& cell,
                                                                        bool state) {
    cellSelectedState(cell, state);
}
