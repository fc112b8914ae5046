/*
 * Acts as the data source and delegate of its own table, with one row per child control. Each
 * row's height is that control's frame height. Setting the children reloads the table and sets the
 * container's height to the table's content height. When a child later changes size, the container
 * changes by the same offset, the rows are measured again and the offset is passed to the holder.
 */
#include "CViewRT.h"

#include "CRichTextCtrlTypes.h"
#include "CRichTextFullScreenCtrl.h"
#include "UIColorExtend.h"

namespace {

// A panel gets no separator and, in the last row, 10 extra points of height.
bool viewRTIsPanel(const CRichTextCtrl& ctrl) {
    return ctrl.m_att()->m_nCtrltype() == kRTCtrlPanel;
}

}  // namespace

CViewRT::CViewRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Declares which optional delegate calls this class answers: row height and highlighting.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::ShouldHighlightRow});
}

void CViewRT::didCreate() {
    CRichTextCtrl::didCreate();
    // The table is made here, not in the constructor, because it takes weak pointers from
    // sharedCtrl, which needs the control to be owned already.
    tableView();
}

const std::shared_ptr<UITableView>& CViewRT::tableView() {
    if (!m_table) {
        m_table = std::make_shared<UITableView>(bounds(), UITableViewStyle::Plain);
        m_table->setBackgroundColor(UIColor::clearColor());
        m_table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        // The table holds the container only weakly as delegate and data source, so it does not
        // keep its own owner alive.
        const auto self = std::static_pointer_cast<CViewRT>(sharedCtrl());
        m_table->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
        m_table->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
        m_table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
        m_table->setScrollEnabled(false);
        addSubview(m_table);
    }
    return m_table;
}

void CViewRT::setArChildRTCtrls(CtrlList children) {
    CRichTextCtrl::setArChildRTCtrls(std::move(children));
    const auto& table = tableView();
    table->reloadData();
    // Asking the rows measures them, which sets the content size.
    table->numberOfSections();
    // The container takes the whole content height: rows of 44 and 60 plus a last panel of 100
    // give 44 + 60 + 110 = 214.
    CGRect f = frame();
    f.size.height = table->contentSize().height;
    setFrame(f);
    // Every row is on screen in a table as high as its content: the rows take their controls
    // now, so that the controls are in the page's view tree from the start.
    table->layoutIfNeeded();
}

int CViewRT::numberOfRowsInSection(UITableView& /*table*/, int /*section*/) {
    return static_cast<int>(arChildRTCtrls().size());
}

double CViewRT::heightForRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& indexPath) {
    const auto& children = arChildRTCtrls();
    const auto row = static_cast<size_t>(indexPath.row());
    // A row past the end of the children gets height 0.
    if (row >= children.size()) return 0;
    const auto& child = children[row];
    double height = child->frame().size.height;
    if (row + 1 == children.size() && viewRTIsPanel(*child)) height += 10;
    return height;
}

std::shared_ptr<UITableViewCell> CViewRT::cellForRowAtIndexPath(UITableView& table,
                                                                const NSIndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<CViewRTCell>(table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) {
        cell = std::make_shared<CViewRTCell>("cell");
        cell->setBackgroundColor(UIColor::clearColor());
    }
    const auto content = cell->contentView();
    // The subview list is copied before removal, so a reused cell drops the control and line of
    // its previous row.
    const auto old = content->subviews();
    for (const auto& view : old) view->removeFromSuperview();
    // Cleared so that richTextCtrlSizeChange never moves a line that belongs to another row's
    // earlier use of this cell.
    cell->setSepView(nullptr);
    const auto& children = arChildRTCtrls();
    const auto row = static_cast<size_t>(indexPath.row());
    if (row >= children.size()) return cell;
    const auto& child = children[row];
    content->addSubview(child);
    const bool last = row + 1 == children.size();
    // A line is drawn only under an ordinary row that is not the last. It is inset 10 points and
    // sits half a point high on the bottom edge: a 320x50 child gives (10, 49.5, 310, 0.5).
    if (!viewRTIsPanel(*child) && !child->asFullScreenCtrl() && !last) {
        const CGRect f = child->frame();
        auto line =
            std::make_shared<UIView>(CGRectMake(10, f.size.height - 0.5, f.size.width - 10, 0.5));
        line->setBackgroundColor(UIColorExtend::colorWithHex(kSeparatorColor));
        content->addSubview(line);
        cell->setSepView(line);
    }
    return cell;
}

bool CViewRT::shouldHighlightRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& /*path*/) {
    return false;
}

std::shared_ptr<CViewRTCell> CViewRT::cellOfCtrl(const CRichTextCtrl& ctrl) {
    const auto& children = arChildRTCtrls();
    // The row is found by address, in section 0.
    for (size_t row = 0; row < children.size(); ++row) {
        if (children[row].get() != &ctrl) continue;
        return std::dynamic_pointer_cast<CViewRTCell>(
            tableView()->cellForRowAtIndexPath(NSIndexPath(0, static_cast<int>(row))));
    }
    return nullptr;
}

void CViewRT::richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) {
    CGRect f = frame();
    f.size.height += offset;
    // Shrinking is animated; growing takes effect at once.
    if (offset < 0) {
        UIView::animateWithDuration(kResizeDuration, [&] { setFrame(f); });
    } else {
        setFrame(f);
    }
    if (auto cell = cellOfCtrl(ctrl); cell && cell->sepView()) {
        const CGRect c = ctrl.frame();
        const auto line = cell->sepView();
        UIView::animateWithDuration(kResizeDuration, [&] {
            // The line is laid to the control's new size, across the full width from x 0.
            line->setFrame(CGRectMake(0, c.size.height - 0.5, c.size.width, 0.5));
        });
    }
    // An empty update pass: the table asks the row heights again.
    tableView()->beginUpdates();
    tableView()->endUpdates();
    // The offset is passed to the holder unchanged.
    tellHolderSizeChange(offset);
}

void CViewRT::ResignFirstResponder() {
    for (const auto& child : arChildRTCtrls()) {
        child->enumRichTextCtrl([](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
            // A nested view container would walk its controls again: this walk reaches them.
            if (!dynamic_cast<CViewRT*>(ctrl.get())) ctrl->ResignFirstResponder();
        });
    }
}
