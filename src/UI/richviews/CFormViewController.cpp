/*
 * Supplies the demo grid's cells and reacts to taps on them. Each column maps to a cell kind, and
 * each kind to a reuse identifier and a cell class, so a cell dequeued under an identifier has the
 * class that the casts below expect. freezeFormViewCellAtIndex first takes a cell parked under
 * that identifier, builds one only when none is parked, and then refreshes whatever depends on the
 * index. freezeFormViewDidClickCellAtIndex records link and check-mark taps in the screen's sets,
 * which the cell callback reads back when the cell is shown again.
 */
#include "CFormViewController.h"

#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"

namespace {

// The cell kinds by column; other columns show plain text.
enum class FormDemoKind { Text, DropDown, Icon, Link, TextInput, Image, Call, Selector };

// Column 0 falls to the default, as do columns 8 and 9 of the 10-column demo; column 3, for
// example, gives Link and so the identifier "linkCell".
FormDemoKind formDemoKindOfCol(uint32_t col) {
    switch (col) {
        case 1:
            return FormDemoKind::DropDown;
        case 2:
            return FormDemoKind::Icon;
        case 3:
            return FormDemoKind::Link;
        case 4:
            return FormDemoKind::TextInput;
        case 5:
            return FormDemoKind::Image;
        case 6:
            return FormDemoKind::Call;
        case 7:
            return FormDemoKind::Selector;
        default:
            return FormDemoKind::Text;
    }
}

// Text breaks out of the switch so that every kind is handled there and the shared fallback
// identifier follows it.
const char* formDemoIdentifier(FormDemoKind kind) {
    switch (kind) {
        case FormDemoKind::DropDown:
            return "dropdownCell";
        case FormDemoKind::Icon:
            return "iconCell";
        case FormDemoKind::Link:
            return "linkCell";
        case FormDemoKind::TextInput:
            return "textInputCell";
        case FormDemoKind::Image:
            return "imageCell";
        case FormDemoKind::Call:
            return "callCell";
        case FormDemoKind::Selector:
            return "selectorCell";
        case FormDemoKind::Text:
            break;
    }
    return "textCell";
}

// Icon and Text cells share the base class but not the identifier, so icon cells are parked apart
// from text cells and a reused icon cell still holds its image.
std::shared_ptr<CFormCellView> formDemoMakeCell(FormDemoKind kind) {
    const std::string id = formDemoIdentifier(kind);
    switch (kind) {
        case FormDemoKind::DropDown:
            return std::make_shared<CFormDropDownCellView>(id);
        case FormDemoKind::Link:
            return std::make_shared<CFormLinkCellView>(id);
        case FormDemoKind::TextInput:
            return std::make_shared<CFormTextInputCellView>(id);
        case FormDemoKind::Image:
            return std::make_shared<CFormImageCellView>(id);
        case FormDemoKind::Call:
            return std::make_shared<CFormCallCellView>(id);
        case FormDemoKind::Selector:
            return std::make_shared<CFormSelectorCellView>(id);
        case FormDemoKind::Icon:
        case FormDemoKind::Text:
            break;
    }
    return std::make_shared<CFormCellView>(id);
}

constexpr const char* kFormDemoHeadIdentifier = "headTitleCell";
constexpr CGFloat kFormDemoHeadFontSize = 12;

}  // namespace

CFormViewController::CFormViewController() {
    // Only the click is announced, so the grid falls back to 40-point rows and 80-point columns.
    CFreezeFormViewDelegate::setResponds({CFreezeFormViewDelegateOp::DidClickCell});
}

CFormViewController::~CFormViewController() = default;

void CFormViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto& root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    const CGSize size = root->bounds().size;
    // The grid fills the root view below the top margin and follows its size through the
    // autoresizing mask.
    m_formView = std::make_shared<CResizeableFormView>(
        CGRectMake(0, kTopMargin, size.width, size.height - kTopMargin));
    m_formView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    m_formView->setRowNum(kRowNum);
    m_formView->setColNum(kColNum);
    // One header row, one frozen column and one footer row: of the 10 columns, 9 scroll sideways.
    m_formView->setFreezeTopRowNum(1);
    m_formView->setFreezeColNum(1);
    m_formView->setFreezeBottomRowNum(1);
    // weak_from_this yields the screen only when it was made with make_shared; otherwise no
    // delegate is set here.
    if (const auto self = std::dynamic_pointer_cast<CFormViewController>(weak_from_this().lock()))
        m_formView->setDelegate(std::static_pointer_cast<CResizeableFormViewDelegate>(self));
    // The counts and the delegate are set before this line because the grid builds its panes when
    // it is put into a superview.
    root->addSubview(m_formView);
}

std::shared_ptr<CFormCellView> CFormViewController::freezeFormViewCellAtIndex(
    CFreezeFormView& grid, const CFormCellIndex& index) {
    const std::string text = index.description();
    // Rows above freezeTopRowNum form the header; they share one identifier and one look whatever
    // their column.
    if (index.row() < grid.freezeTopRowNum()) {
        // Passing the index lets the grid take the cell from the parked cells of the pane that
        // shows that index.
        auto cell = grid.dequeueReusableCellWithIdentifier(kFormDemoHeadIdentifier, &index);
        if (!cell) {
            cell = std::make_shared<CFormCellView>(kFormDemoHeadIdentifier);
            const auto& label = cell->textLable();
            label->setTextColor(UIColor::whiteColor());
            label->setFont(UIFont::boldSystemFontOfSize(kFormDemoHeadFontSize));
            label->setTextAlignment(NSTextAlignment::Center);
        }
        cell->textLable()->setText(text);
        return cell;
    }

    const FormDemoKind kind = formDemoKindOfCol(index.col());
    auto cell = grid.dequeueReusableCellWithIdentifier(formDemoIdentifier(kind), &index);
    // Images are set only on a new cell, since a reused icon or image cell already shows its
    // picture; text, link state and check mark depend on the index and are set every time.
    const bool fresh = !cell;
    if (fresh) cell = formDemoMakeCell(kind);
    switch (kind) {
        case FormDemoKind::Icon:
            if (fresh)
                cell->iconView()->setImage(UIImageExtend::imageWithMainBundle(kBarcodeImage));
            break;
        case FormDemoKind::Image:
            if (fresh) {
                static_cast<CFormImageCellView&>(*cell).imageView()->setImage(
                    UIImageExtend::imageWithMainBundle(kPictureImage));
            }
            break;
        case FormDemoKind::Link: {
            auto& link = static_cast<CFormLinkCellView&>(*cell);
            link.setText(text);
            // The followed state comes from the screen's set, not from the cell, because a reused
            // cell may last have shown another row.
            link.setHasClicked(linkClicked(index.row(), index.col()));
            break;
        }
        case FormDemoKind::Selector:
            static_cast<CFormSelectorCellView&>(*cell).setChosed(chosed(index.row(), index.col()));
            break;
        // Covers Text, DropDown, TextInput and Call cells: their label shows the index text.
        default:
            cell->textLable()->setText(text);
            break;
    }
    return cell;
}

void CFormViewController::freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                                            const CFormCellIndex& index) {
    // Taps on the header rows do nothing.
    if (index.row() < grid.freezeTopRowNum()) return;
    const std::pair<uint32_t, uint32_t> key{index.row(), index.col()};
    // The reaction is chosen by the class of the loaded cell; cells of other kinds ignore the tap.
    const auto cell = grid.cellAtIndex(&index);
    if (auto* link = dynamic_cast<CFormLinkCellView*>(cell.get())) {
        // A link is followed once; a second tap changes neither the set nor the cell.
        if (link->hasClicked()) return;
        m_clickedLinks.insert(key);
        link->setHasClicked(true);
    } else if (auto* selector = dynamic_cast<CFormSelectorCellView*>(cell.get())) {
        // The set and the cell change together, so a cell that scrolls away and back shows the
        // same mark.
        const bool chosen = !selector->chosed();
        if (chosen) {
            m_chosen.insert(key);
        } else {
            m_chosen.erase(key);
        }
        selector->setChosed(chosen);
    }
}
