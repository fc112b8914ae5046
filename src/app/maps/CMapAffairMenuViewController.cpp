/*
 * Shows the pins of one map affair as table rows and opens their forms. The affair is the
 * parameter's "1", and its pin list is taken once at construction; every row method reads that
 * list. A row tap posts the pin with "kMapAnnotationSelectOutside" and goes back. Each row's
 * button carries its row in its tag and reaches openRow, which goes through the static
 * openAffairForm to have the affair's data source follow the row's link and then switch to the
 * affair browser.
 */
#include "CMapAffairMenuViewController.h"

#include <algorithm>

#include "CContext.h"
#include "CSwitchViewParamForRT.h"
#include "CTolvaMapViewController.h"
#include "MapScreens.h"
#include "NotificationCenter.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIImage.h"
#include "UITableView.h"
#include "UITableViewCell.h"

namespace {
// The row a cell's button stands for.
constexpr long kMapAffairMenuButtonTag = 9001;
// Room the name and the address leave at the right for the row's button.
constexpr CGFloat kMapAffairMenuButtonRoom = 55;

// A pin's row: the name and the address stop short of the row's button, also after the cell
// lays its labels out again.
class CMapAffairMenuCell : public UITableViewCell {
public:
    CMapAffairMenuCell() : UITableViewCell(UITableViewCellStyle::Subtitle, "Cell") {}

    // The base layout runs first and sets each label's x. Only the width is narrowed afterwards,
    // so the text ends kMapAffairMenuButtonRoom short of the right edge. A 320-wide cell with a
    // label at x 15 gives 320 - 15 - 55 = 250. A label starting past width - 55 gets width 0
    // instead of a negative width.
    void layoutSubviews() override {
        UITableViewCell::layoutSubviews();
        const CGFloat width = bounds().size.width;
        for (UILabel* label : {textLabel(), detailTextLabel()}) {
            if (!label) continue;
            CGRect f = label->frame();
            f.size.width = std::max<CGFloat>(0, width - f.origin.x - kMapAffairMenuButtonRoom);
            label->setFrame(f);
        }
    }
};
}  // namespace

CMapAffairMenuViewController::CMapAffairMenuViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    // Without a parameter or a "1" entry, m_mapAffair and m_pins stay empty and the table shows no
    // rows.
    if (qdParam()) m_mapAffair = qdParam()->getValueForKey(Value("1")).objectAs<CMapAffairData>();
    if (m_mapAffair) m_pins = m_mapAffair->arAffairAnnotations();
}

void CMapAffairMenuViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("地图列表"), "返回", "");
    createCustomTableView(CustomTableViewPlain);
    if (ctable()) {
        ctable()->setBackgroundColor(UIColor::whiteColor());
        ctable()->setSeparatorColor(UIColorExtend::colorWithHex(0xD2D8DF));
        ctable()->reloadData();
    }
}

void CMapAffairMenuViewController::switchViewNext(int32_t vclId, const ParamPtr& param) {
    mapScreenSwitchViewNext(*this, vclId, param);
}

int CMapAffairMenuViewController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_pins.size());
}

double CMapAffairMenuViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> CMapAffairMenuViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    // Only a new cell gets the button. A reused cell keeps the button it was made with, and that
    // button's tag is rewritten below for the new row.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    const CGFloat width = table.bounds().size.width;
    if (!cell) {
        cell = std::make_shared<CMapAffairMenuCell>();
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(width - 50, 0, 50, 50));
        button->setImage(UIImage::imageNamed("gtv_cell_disclosure"), UIControlStateNormal);
        button->setTag(kMapAffairMenuButtonTag);
        button->setAccessibilityLabel("打开表单");
        UIButton* raw = button.get();
        button->addTarget(this,
                          UIControlAction{"openRow:",
                                          [this, raw](UIControl&, UIEvent*) {
                                              auto keep = self();
                                              // Tag 9001 marks a button not yet given a row, so it
                                              // opens nothing. Row r is stored as 9001 + 1 + r, so
                                              // tag 9002 opens row 0. The strong reference keeps
                                              // the screen alive through openRow.
                                              if (raw->tag() > kMapAffairMenuButtonTag)
                                                  openRow(static_cast<size_t>(
                                                      raw->tag() - kMapAffairMenuButtonTag - 1));
                                          }},
                          UIControlEventTouchUpInside);
        cell->addSubview(button);
    }
    const auto row = static_cast<size_t>(path.row());
    // A row past the pin list gets the cell back as it was dequeued or made.
    if (row >= m_pins.size()) return cell;
    cell->textLabel()->setText(m_pins[row]->aliasName());
    cell->detailTextLabel()->setText(m_pins[row]->address());
    cell->detailTextLabel()->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    // The texts changed, so the cell lays out again and the width narrowing in layoutSubviews
    // applies to them.
    cell->setNeedsLayout();
    // The button stands for the row the cell shows now.
    for (const auto& sub : cell->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(sub))
            if (button->tag() >= kMapAffairMenuButtonTag)
                button->setTag(kMapAffairMenuButtonTag + 1 + static_cast<long>(row));
    return cell;
}

void CMapAffairMenuViewController::didSelectRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const auto row = static_cast<size_t>(path.row());
    if (row >= m_pins.size()) return;
    // Holds the screen for the rest of the call, across the post and the return to the previous
    // view.
    auto keep = self();
    Dictionary info;
    info.set(kMapAnnotationSelectOutside, Value(m_pins[row]));
    NotificationCenter::defaultCenter().postNotificationName(kMapAnnotationSelectOutside, {}, info);
    barLeftBtnClick(nullptr);
}

void CMapAffairMenuViewController::openRow(size_t row) {
    // Does nothing without an affair, for a row past the pins, or when the affair has no data
    // source.
    if (!m_mapAffair || row >= m_pins.size() || !m_mapAffair->affairDataSource()) return;
    const auto& pin = m_pins[row];
    openAffairForm(*m_mapAffair->affairDataSource(), pin->affairSection(), pin->affairRow(),
                   self());
}

void CMapAffairMenuViewController::openAffairForm(CUserMapAffairDataSource& source, int section,
                                                  int row,
                                                  std::weak_ptr<CViewBaseViewController> screen) {
    source.SimClickListAt(
        section, row,
        [screen](const _GUID& id, const std::optional<Date>& date,
                 const std::shared_ptr<CQueueDictionary>& values) {
            // The callback may come after the screen has been left; a screen already released
            // opens nothing.
            auto self = screen.lock();
            if (!self) return;
            auto param = std::make_shared<CSwitchViewParamForRT>();
            auto context = CContext::GetContext();
            // Without a context the enterprise number is 0.
            param->setM_nEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
            param->setQdParam(values);
            param->setM_workflowcreatedate(date);
            param->setGuid(id);
            self->switchViewNext(kAffairBrowserViewId, param);
        });
}
