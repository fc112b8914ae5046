/*
 * Shows one of seven table demonstrations, picked by the Kind given to the constructor. The
 * constructor declares which optional delegate operations the kind answers and, for the two
 * editing kinds, fills m_rows with two sections of four texts. viewDidLoad builds one of two
 * tables. kPlatformEditing gets the platform's grouped UITableView, with this controller as data
 * source and delegate; every other kind gets a CCommonTableView with this controller as its
 * delegate. Both table paths read the same m_rows, and deletes and moves from either go through
 * removeRow and applyMove, so the texts stay in step with the rows shown.
 */
#include "CCommonTableSampleViewController.h"

#include <algorithm>
#include <cstdio>

#include "CCustomNavigationBar.h"
#include "CRoundButton.h"
#include "UIButton.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"

namespace {

using SampleOp = CCommonTableViewDelegateOp;

// Formats up to two ints into a 64-byte buffer; snprintf cuts longer results, and a format with
// one placeholder ignores `b`.
std::string sampleFormat(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A 44-high bar. The 30-point icon at y 7 and the 20-point label at y 12 both leave equal space
// above and below. The label starts 10 points after the icon and stops 15 from the right edge.
std::shared_ptr<UIView> sampleImageHeader(const char* image, const char* text, CGFloat width) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, width, 44));
    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed(image));
    icon->setFrame(CGRectMake(15, 7, 30, 30));
    view->addSubview(icon);
    auto label = std::make_shared<UILabel>(CGRectMake(55, 12, width - 70, 20));
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setBackgroundColor(UIColor::clearColor());
    view->addSubview(label);
    return view;
}

}  // namespace

// viewDidLoad indexes this by m_kind, so the entries follow the order of the kinds' values.
const std::vector<std::string>& CCommonTableSampleViewController::sampleTitles() {
    static const std::vector<std::string> titles = {
        "普通列表",         "模仿plain模式",          "列表编辑功能",
        "系统编辑功能测试", "列表含有默认表头或表尾", "列表含有自定义表头或表尾",
        "定制列表"};
    return titles;
}

CCommonTableSampleViewController::CCommonTableSampleViewController(Kind kind, CGRect frame)
    : CViewBaseViewController(frame), m_kind(kind) {
    // Every kind answers the section count; the switch then declares the operations each kind
    // needs.
    CCommonTableViewDelegate::setResponds({SampleOp::NumberOfSections});
    switch (kind) {
        case kSections:
            break;
        case kPlainLook:
            break;
        case kEditing:
        case kPlatformEditing:
            // Two sections of four texts named by section then row, e.g. "1 - 3" for the last row.
            for (int s = 0; s < 2; ++s) {
                m_rows.emplace_back();
                for (int r = 0; r < 4; ++r) m_rows.back().push_back(sampleFormat("%d - %d", s, r));
            }
            // Both the common table's operations and the platform data source's are declared,
            // since kEditing uses the first and kPlatformEditing the second.
            CCommonTableViewDelegate::setResponds(
                {SampleOp::EditingStyleForRow, SampleOp::CanMoveRow, SampleOp::CommitEditingStyle,
                 SampleOp::MoveRow});
            UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections,
                                                UITableViewDataSourceOp::CommitEditingStyle,
                                                UITableViewDataSourceOp::CanMoveRow,
                                                UITableViewDataSourceOp::MoveRow});
            break;
        case kCaptions:
            CCommonTableViewDelegate::setResponds(
                {SampleOp::TitleForHeader, SampleOp::TitleForFooter});
            break;
        case kCustomHeaders:
            CCommonTableViewDelegate::setResponds(
                {SampleOp::HeightForHeader, SampleOp::HeightForFooter, SampleOp::ViewForHeader,
                 SampleOp::ViewForFooter});
            break;
        case kCustomCells:
            CCommonTableViewDelegate::setResponds({SampleOp::HeightForRow});
            break;
    }
}

void CCommonTableSampleViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    const std::string title = sampleTitles()[m_kind];
    const bool editable = m_kind == kEditing || m_kind == kPlatformEditing;
    // Only kEditing passes a right button title, which barRightBtnClick relabels as editing
    // toggles.
    createNavigationBar(Value(title), std::string("返回"),
                        std::string(m_kind == kEditing ? "编辑" : ""));
    // The table fills the view below the navigation bar, or the whole view when there is none.
    const CGFloat top = navBar() ? navBar()->frame().origin.y + navBar()->frame().size.height : 0;
    const CGSize size = view()->bounds().size;
    const CGRect area = CGRectMake(0, top, size.width, size.height - top);
    // The shared pointer to this controller lets the tables hold weak references to it as delegate
    // and data source.
    auto self = std::dynamic_pointer_cast<CCommonTableSampleViewController>(this->self());
    if (m_kind == kPlatformEditing) {
        m_platformTableView = std::make_shared<UITableView>(area, UITableViewStyle::Grouped);
        m_platformTableView->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
        m_platformTableView->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
        view()->addSubview(m_platformTableView);
        // Editing from the start, so the platform's delete and reorder controls show at once.
        m_platformTableView->setEditing(true);
        m_platformTableView->reloadData();
        return;
    }
    m_commonTableView = std::make_shared<CCommonTableView>(area);
    view()->addSubview(m_commonTableView);
    // No space between sections and no insets, so the common table looks like a plain one.
    if (m_kind == kPlainLook) {
        m_commonTableView->setSectionSpace(0);
        m_commonTableView->setEdgeInsets(UIEdgeInsetsZero);
    }
    m_commonTableView->setDelegate(std::weak_ptr<CCommonTableViewDelegate>(self));
    m_commonTableView->reloadData();
    (void)editable;
}

void CCommonTableSampleViewController::barLeftBtnClick(Object* sender) {
    // Inside a navigation stack the back button pops this screen; otherwise the base class handles
    // it.
    if (auto* stack = navigationController()) {
        stack->popViewControllerAnimated(true);
        return;
    }
    CViewBaseViewController::barLeftBtnClick(sender);
}

void CCommonTableSampleViewController::barRightBtnClick(Object* /*sender*/) {
    // Only kEditing with its common table toggles; the animated switch is followed by relabelling
    // the right button to match.
    if (m_kind != kEditing || !m_commonTableView) return;
    const bool editing = !m_commonTableView->isEditing();
    m_commonTableView->setEditing(editing, true);
    if (rbtnItem()) {
        if (auto* button = dynamic_cast<UIButton*>(rbtnItem()->customview().get())) {
            UIButtonExtend::SetTitle(*button, editing ? "完成" : "编辑");
        }
    }
}

// --- Settings-style table ---------------------------------------------------------------------

int CCommonTableSampleViewController::numberOfSectionInCommonTableView(
    CCommonTableView& /*table*/) {
    // kPlatformEditing is served by the platform table methods below and reaches the default here.
    switch (m_kind) {
        case kSections:
            return 8;
        case kPlainLook:
            return 1;
        case kEditing:
            return static_cast<int>(m_rows.size());
        case kCaptions:
            return 4;
        case kCustomHeaders:
            return 2;
        case kCustomCells:
            return 4;
        default:
            return 0;
    }
}

int CCommonTableSampleViewController::commonTableViewNumberOfRowsInSection(
    CCommonTableView& /*table*/, int section) {
    switch (m_kind) {
        case kSections:
            // Row counts grow with the section: 1 in section 0 up to 8 in section 7, 36 rows in
            // all.
            return section + 1;
        case kPlainLook:
            return 20;
        case kEditing:
            // Read from m_rows, so deletes and moves change the counts the table sees.
            return section < static_cast<int>(m_rows.size())
                       ? static_cast<int>(m_rows[section].size())
                       : 0;
        case kCaptions:
            return 2;
        case kCustomHeaders:
            return 2;
        case kCustomCells:
            return 1;
        default:
            return 0;
    }
}

std::shared_ptr<UITableViewCell>
CCommonTableSampleViewController::commonTableViewCellForRowAtIndexPath(
    CCommonTableView& table, const NSIndexPath& indexPath) {
    // Reuses a cell queued under the shared identifier, or makes one when none is queued.
    auto cell = std::dynamic_pointer_cast<CCommonTableViewCell>(
        table.dequeueReusableCellWithIdentifier(CCommonTableView::kCellIdentifier, indexPath));
    if (!cell) cell = std::make_shared<CCommonTableViewCell>(0, CCommonTableView::kCellIdentifier);
    // Reused cells may carry a custom part of another row.
    for (const auto& sub : cell->contentView()->subviews()) {
        // Every view this method adds carries tag 9, so removing those views first drops parts
        // added for another row.
        if (sub->tag() == 9) sub->removeFromSuperview();
    }
    const int s = indexPath.section();
    const int r = indexPath.row();
    switch (m_kind) {
        case kSections:
            cell->titleLable()->setText(sampleFormat("Section %d, Row %d", s, r));
            break;
        case kPlainLook:
            cell->titleLable()->setText(sampleFormat("Row %d", r));
            break;
        case kEditing:
            // The text comes from the same m_rows that gives the section and row counts.
            cell->titleLable()->setText(m_rows[s][r]);
            break;
        case kCaptions:
        case kCustomHeaders:
            cell->titleLable()->setText(sampleFormat("Section %d, Row %d", s, r));
            break;
        case kCustomCells: {
            const CGFloat width = table.frame().size.width;
            // Cleared first, since a reused cell may still show another row's text; sections 2 and
            // 3 set their own.
            cell->titleLable()->setText("");
            if (s == 0) {
                auto button = CRoundButton::buttonWithTitle("蓝色圆角按钮");
                button->setRenderColor(UIColorExtend::colorWithHex(0x2F7CD6));
                button->setCornerRadius(8);
                // Inset 15 on each side and 36 high at y 7, centred in the 50-point row.
                button->setFrame(CGRectMake(15, 7, width - 30, 36));
                button->setTag(9);
                cell->contentView()->addSubview(button);
            } else if (s == 1) {
                // A button covering the whole 50-point row.
                auto button = std::make_shared<UIButton>(CGRectMake(0, 0, width, 50));
                UIButtonExtend::SetTitle(*button, "整行按钮");
                button->setTitleColor(UIColorExtend::colorWithHex(0xE0483E), UIControlStateNormal);
                button->setTag(9);
                cell->contentView()->addSubview(button);
            } else if (s == 2) {
                auto colour = std::make_shared<UIView>(CGRectMake(0, 0, width, 50));
                colour->setBackgroundColor(UIColorExtend::colorWithHex(0xFFF3D6));
                colour->setTag(9);
                // Inserted at index 0, so it lies behind the title label and the text stays
                // visible.
                cell->contentView()->insertSubview(colour, 0);
                cell->titleLable()->setText("彩色单元格");
            } else {
                cell->titleLable()->setText("普通单元格");
            }
            break;
        }
        default:
            break;
    }
    return cell;
}

CGFloat CCommonTableSampleViewController::commonTableViewHeightForRowAtIndexPath(
    CCommonTableView& /*table*/, const NSIndexPath& /*indexPath*/) {
    // One height for every row, matching the 50-point custom parts in kCustomCells.
    return 50;
}

std::optional<std::string> CCommonTableSampleViewController::commonTableViewTitleForHeaderInSection(
    CCommonTableView& /*table*/, int section) {
    static const char* const headers[] = {
        "账号", "这是一段较长的表头说明文字，用来看看它在表格的宽度之内如何折行显示。", "",
        nullptr};
    // Sections outside 0 to 3 and nullptr entries give no title; the empty entry is still returned
    // as a title.
    if (section < 0 || section > 3 || !headers[section]) return std::nullopt;
    return std::string(headers[section]);
}

std::optional<std::string> CCommonTableSampleViewController::commonTableViewTitleForFooterInSection(
    CCommonTableView& /*table*/, int section) {
    static const char* const footers[] = {
        nullptr, "表尾说明", nullptr,
        "最后一段表尾说明文字比较长，会占用两到三行的高度，下面还留有半个分组间距。"};
    // Only sections 1 and 3 have footers.
    if (section < 0 || section > 3 || !footers[section]) return std::nullopt;
    return std::string(footers[section]);
}

CGFloat CCommonTableSampleViewController::commonTableViewHeightForHeaderInSection(
    CCommonTableView& /*table*/, int /*section*/) {
    // The same 44 points as the views sampleImageHeader builds.
    return 44;
}

CGFloat CCommonTableSampleViewController::commonTableViewHeightForFooterInSection(
    CCommonTableView& /*table*/, int /*section*/) {
    return 44;
}

std::shared_ptr<UIView> CCommonTableSampleViewController::commonTableViewViewForHeaderInSection(
    CCommonTableView& table, int section) {
    // Section 0 gets one caption; every other section gets the second.
    return sampleImageHeader("btn_mapsearch", section == 0 ? "搜索地点" : "附近的门店",
                             table.frame().size.width);
}

std::shared_ptr<UIView> CCommonTableSampleViewController::commonTableViewViewForFooterInSection(
    CCommonTableView& table, int /*section*/) {
    return sampleImageHeader("btn_favorite", "收藏", table.frame().size.width);
}

UITableViewCellEditingStyle
CCommonTableSampleViewController::commonTableViewEditingStyleForRowAtIndexPath(
    CCommonTableView& /*table*/, const NSIndexPath& /*indexPath*/) {
    // Every row offers deletion.
    return UITableViewCellEditingStyle::Delete;
}

bool CCommonTableSampleViewController::commonTableViewCanMoveRowAtIndexPath(
    CCommonTableView& /*table*/, const NSIndexPath& /*indexPath*/) {
    return true;
}

void CCommonTableSampleViewController::commonTableViewCommitEditingStyle(
    CCommonTableView& table, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) {
    // Only deletions change the data. The text leaves m_rows before the table deletes the row, so
    // the counts the table reads afterwards already agree.
    if (style != UITableViewCellEditingStyle::Delete) return;
    removeRow(indexPath);
    table.deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::Fade);
}

void CCommonTableSampleViewController::commonTableViewMoveRowAtIndexPath(
    CCommonTableView& /*table*/, const NSIndexPath& from, const NSIndexPath& to) {
    // Only m_rows changes here; the table view itself is not touched.
    applyMove(from, to);
}

void CCommonTableSampleViewController::removeRow(const NSIndexPath& indexPath) {
    // An out-of-range section or row leaves m_rows unchanged.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<int>(m_rows.size())) return;
    auto& rows = m_rows[indexPath.section()];
    if (indexPath.row() < 0 || indexPath.row() >= static_cast<int>(rows.size())) return;
    rows.erase(rows.begin() + indexPath.row());
}

void CCommonTableSampleViewController::applyMove(const NSIndexPath& from, const NSIndexPath& to) {
    if (from.section() < 0 || from.section() >= static_cast<int>(m_rows.size())) return;
    if (to.section() < 0 || to.section() >= static_cast<int>(m_rows.size())) return;
    auto& source = m_rows[from.section()];
    if (from.row() < 0 || from.row() >= static_cast<int>(source.size())) return;
    // Copied before the erase, which would otherwise destroy the string being moved.
    std::string moved = source[from.row()];
    source.erase(source.begin() + from.row());
    auto& target = m_rows[to.section()];
    // The target row counts after the removal and is clamped to the target's size. Moving row 0 to
    // row 3 in a four-row section puts it last, and a larger row appends.
    const int at = std::clamp(to.row(), 0, static_cast<int>(target.size()));
    target.insert(target.begin() + at, moved);
}

void CCommonTableSampleViewController::moveRow(const NSIndexPath& from, const NSIndexPath& to) {
    // A move made in code goes to the common table's inner table when there is one, else to the
    // platform table.
    UITableView* table =
        m_commonTableView ? m_commonTableView->tableView().get() : m_platformTableView.get();
    if (!table) return;
    // The data source may refuse the move; when it accepts, m_rows is updated before the row moves
    // on screen.
    if (auto source = table->dataSource().lock()) {
        if (!source->canMoveRowAtIndexPath(*table, from)) return;
        source->moveRowAtIndexPath(*table, from, to);
    }
    // The row moves on screen through the common table when one exists, else through the platform
    // table.
    if (m_commonTableView) {
        m_commonTableView->moveRowAtIndexPath(from, to);
    } else {
        table->moveRowAtIndexPath(from, to);
    }
}

// --- The platform's grouped table ----------------------------------------------------------------

int CCommonTableSampleViewController::numberOfSectionsInTableView(UITableView& /*table*/) {
    // The platform path reads the same m_rows as kEditing, so both editing samples start from the
    // same two sections.
    return static_cast<int>(m_rows.size());
}

int CCommonTableSampleViewController::numberOfRowsInSection(UITableView& /*table*/, int section) {
    return section < static_cast<int>(m_rows.size()) ? static_cast<int>(m_rows[section].size()) : 0;
}

std::shared_ptr<UITableViewCell> CCommonTableSampleViewController::cellForRowAtIndexPath(
    UITableView& /*table*/, const NSIndexPath& indexPath) {
    // A fresh cell is made for every row; none is reused.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "system");
    cell->textLabel()->setText(m_rows[indexPath.section()][indexPath.row()]);
    return cell;
}

void CCommonTableSampleViewController::commitEditingStyle(UITableView& table,
                                                          UITableViewCellEditingStyle style,
                                                          const NSIndexPath& indexPath) {
    // The same order as the common table path: data first, then the animated deletion.
    if (style != UITableViewCellEditingStyle::Delete) return;
    removeRow(indexPath);
    table.deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::Fade);
}

bool CCommonTableSampleViewController::canMoveRowAtIndexPath(UITableView& /*table*/,
                                                             const NSIndexPath& /*indexPath*/) {
    // Every row may be reordered.
    return true;
}

void CCommonTableSampleViewController::moveRowAtIndexPath(UITableView& /*table*/,
                                                          const NSIndexPath& from,
                                                          const NSIndexPath& to) {
    // Shared with the common table path, so both update m_rows the same way.
    applyMove(from, to);
}
