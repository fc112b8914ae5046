#pragma once
// The view container: lays its child controls out as the rows of a table that does not
// scroll and takes the table's whole content height, so that the page's own scroll view does
// all scrolling. It is the root of every page and the inside of every panel.

#include <memory>

#include "CRichTextCtrl.h"
#include "CViewRTCell.h"
#include "UITableView.h"

class CViewRT : public CRichTextCtrl, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr uint32_t kSeparatorColor = 0xD2D8DF;
    static constexpr double kResizeDuration = 0.25;

    CViewRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
            std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CViewRT"; }

    // The table of the rows (made on first use).
    const std::shared_ptr<UITableView>& tableView();

    void setArChildRTCtrls(CtrlList children) override;
    void richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) override;
    // Every control below resigns.
    void ResignFirstResponder() override;
    // The cell that shows the child; none when its row is not on screen.
    std::shared_ptr<CViewRTCell> cellOfCtrl(const CRichTextCtrl& ctrl);

    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    bool shouldHighlightRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;

    // Hands out the control's weak pointer (see CRichTextCtrl::create).
    void didCreate() override;

private:
    std::shared_ptr<UITableView> m_table;
};
