/*
 * Shows the rows of one group of the grid attribute's data in a resizeable form view with a frozen
 * title row, under an optional search bar that can hold a search field, a drop-down filter button
 * and a scan button. Each body cell is built by the mode of its cell attribute, and a click on it
 * acts by that mode: toggling a check, opening a drop-down menu, sliding in a text input bar,
 * following a link or dialling. Edits go into the cell attribute and into the row's TGLP
 * dictionary through storeInRow, and the attribute's valueHasChangedInGroup names further cells to
 * refresh. Search text, scanned codes and filter picks set the attribute's filtering state and
 * search it before Reload rebuilds the row and column counts. didCreate must run after
 * construction, since it hands the control to its views as their delegate.
 */
#include "CTableGridRT.h"

#include <algorithm>

#include "CComboBoxRTAtt.h"
#include "CRichText.h"
#include "CRichTextEventDelegate.h"
#include "PropertyObserver.h"
#include "Text.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UINotifications.h"
#include "UITextFieldExtend.h"

namespace {

// Uses the keyboard's own animation duration from the notification so the grid resizes in step
// with it, and falls back to CRichText::kKeyboardDuration when the key is absent.
double tableGridRTKeyboardDuration(const Notification& noti) {
    const Value* duration = noti.userInfo.find(UIKeyboardAnimationDurationUserInfoKey);
    return duration ? duration->doubleValue() : CRichText::kKeyboardDuration;
}

}  // namespace

// ---- Input bar ----------------------------------------------------------------------------------

CFormCellTextInputView::CFormCellTextInputView(CGRect frame) : UIView(frame) {
    // The background image stretches with the bar; the text field is inset 5 points on each side,
    // so a 320 by 44 bar gives a field at x 5 that is 310 by 34.
    _background = std::make_shared<UIImageView>(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("searchbar_bg")));
    _background->setFrame(bounds());
    _background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    addSubview(_background);
    _textField = std::make_shared<UITextField>(CGRectInset(bounds(), 5, 5));
    _textField->setBorderStyle(UITextBorderStyle::RoundedRect);
    _textField->setFont(UIFont::systemFontOfSize(14));
    addSubview(_textField);
}

// ---- Construction -------------------------------------------------------------------------------

CTableGridRT::CTableGridRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                           std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextFullScreenCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Each list names the optional delegate methods this control answers, so its views only call
    // those.
    CFreezeFormViewDelegate::setResponds(
        {CFreezeFormViewDelegateOp::DidClickCell, CFreezeFormViewDelegateOp::WidthForCol});
    OptionalMethods<CResizeableFormViewDelegateOp>::setResponds(
        {CResizeableFormViewDelegateOp::DidStartResize, CResizeableFormViewDelegateOp::DidEndResize,
         CResizeableFormViewDelegateOp::ColWidthDidChange});
    CPopupMenuViewDelegate::setResponds({CPopupViewDelegateOp::DidSelectTitle});
    UITextFieldDelegate::setResponds(
        {UITextFieldDelegateOp::DidEndEditing, UITextFieldDelegateOp::ShouldReturn});
    CCustomSearchBarDelegate::setResponds({CCustomSearchBarDelegateOp::ShouldBeginEditing,
                                           CCustomSearchBarDelegateOp::TextDidEndEditing,
                                           CCustomSearchBarDelegateOp::TextDidChange,
                                           CCustomSearchBarDelegateOp::SearchButtonClicked,
                                           CCustomSearchBarDelegateOp::BookmarkButtonClicked,
                                           CCustomSearchBarDelegateOp::BarCodeClicked,
                                           CCustomSearchBarDelegateOp::DropDownButtonClick});

    // Filtering starts off, so the first Reload may freeze a last statistics row.
    const auto grid = att();
    if (grid) grid->setM_bIsFiltering(false);
    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    CGFloat top = 0;
    // The bar is built only when at least one of its three parts is configured, and its style ORs
    // in one bit for each part present; the grid then starts kSearchBarHeight lower, or at 0
    // without a bar.
    if (grid && (grid->m_arSc() || grid->m_gsaGn() || !grid->m_szScan().value_or("").empty())) {
        int style = 0;
        if (grid->m_arSc()) style |= CCustomSearchBar::SearchField;
        if (grid->m_gsaGn()) style |= CCustomSearchBar::DropDownButton;
        if (!grid->m_szScan().value_or("").empty()) style |= CCustomSearchBar::ScanButton;
        _searchBar =
            std::make_shared<CCustomSearchBar>(CGRectMake(0, 0, w, kSearchBarHeight), style);
        if (const auto& button = _searchBar->ddbtn())
            button->setTitle(CRichTextFullScreenCtrlAtt::kAllChoice);
        addSubview(_searchBar);
        top = kSearchBarHeight;
    }
    // The height is clamped at 0, so a frame shorter than the search bar gives an empty grid
    // rather than a negative height.
    _formView =
        std::make_shared<CResizeableFormView>(CGRectMake(0, top, w, std::max<CGFloat>(0, h - top)));
    _formView->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    addSubview(_formView);
}

// Only the current bar's field is still observed here, since startEditCellText stops observing
// before it swaps bars.
CTableGridRT::~CTableGridRT() {
    if (_textInputField) PropertyObserver::removeObserver(this, *_textInputField->textField());
}

// The views get the control from self() as weak pointers, so they hold no ownership of it.
void CTableGridRT::didCreate() {
    CRichTextFullScreenCtrl::didCreate();
    const auto me = self();
    _formView->setDelegate(std::weak_ptr<CResizeableFormViewDelegate>(me));
    if (_searchBar) _searchBar->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(me));
}

// The static cast holds only while sharedCtrl() returns this control itself.
std::shared_ptr<CTableGridRT> CTableGridRT::self() {
    return std::static_pointer_cast<CTableGridRT>(sharedCtrl());
}

// Null when the attribute is not a CTableGridRTAtt; every caller in this file checks for that.
std::shared_ptr<CTableGridRTAtt> CTableGridRT::att() const {
    return std::dynamic_pointer_cast<CTableGridRTAtt>(m_att());
}

std::weak_ptr<CPickerPanelViewDataSource> CTableGridRT::currentPickerPanDataSourceDelegate() {
    return std::static_pointer_cast<CPickerPanelViewDataSource>(self());
}

// With a data source only the shown columns are used, otherwise all columns; without an attribute
// a static empty vector is returned so the reference stays valid.
const std::vector<std::shared_ptr<CTableGridColumnAtt>>& CTableGridRT::columns() const {
    static const std::vector<std::shared_ptr<CTableGridColumnAtt>> none;
    const auto grid = att();
    if (!grid) return none;
    return grid->m_qdDatasource() ? grid->m_arShownColumn() : grid->m_arColumn();
}

// ---- Data ---------------------------------------------------------------------------------------

CTableGridRows CTableGridRT::displayData() const {
    const auto grid = att();
    if (!grid) return {};
    const auto data = grid->dataSource();
    // Only the group at _nSelectindex is shown.
    return CTableGridRTAtt::rowsOfGroup(data.get(), static_cast<size_t>(_nSelectindex));
}

CTableGridRowPtr CTableGridRT::rowAtIndex(const CFormCellIndex& index) const {
    const auto grid = att();
    // Row 0 is the title row, so grid row n reads data row n - 1 of the selected group: grid row 3
    // reads element 2.
    if (index.row() == 0 || !grid) return nullptr;
    // One row looked up in place: a cell is asked for at every scroll step.
    const auto data = grid->dataSource();
    const auto group = static_cast<size_t>(_nSelectindex);
    const Array* rows = data && group < data->count() ? data->arrayValueAtIndex(group) : nullptr;
    // An index past the group or past its rows gives null instead of reading out of range.
    if (!rows || index.row() - 1 >= rows->size()) return nullptr;
    return (*rows)[index.row() - 1].objectAs<CTableGridRowData>();
}

std::shared_ptr<CTableGridColumnCellAtt> CTableGridRT::cellAttWithIndex(
    const CFormCellIndex& index) const {
    const auto row = rowAtIndex(index);
    // A column past the row's TGRD cells gives null.
    if (!row || index.col() >= row->TGRD().size()) return nullptr;
    return row->TGRD()[index.col()];
}

// Refreshes the label text of each reported cell; null indexes and cells the table has no view or
// attribute for are skipped.
void CTableGridRT::valueChangedAtIndexes(const std::vector<CFormCellIndexPtr>& indexes) {
    const auto& table = _formView->formView();
    for (const auto& index : indexes) {
        if (!index) continue;
        const auto cell = table->cellAtIndex(index.get());
        const auto cellAtt = cellAttWithIndex(*index);
        if (cell && cellAtt) cell->textLable()->setText(cellAtt->m_szText().value_or(""));
    }
}

CGFloat CTableGridRT::defWidthForCellType(int mode) {
    // Modes 3, 5 and 8, the selector, photo and image cells built below, get 40 points; every
    // other mode, and a missing column, gets 80.
    return mode == 3 || mode == 5 || mode == 8 ? 40 : 80;
}

// Starts from the default widths and shares any shortfall against the content width equally:
// columns of 80, 40 and 80 in a 320-wide content sum to 200, so each gains 40 and they become 120,
// 80 and 120. When the sum reaches the content width the defaults stay.
void CTableGridRT::calculateFormViewColWidth() {
    _arColWidths.clear();
    CGFloat sum = 0;
    for (const auto& column : columns()) {
        _arColWidths.push_back(defWidthForCellType(column ? column->m_mode() : 0));
        sum += _arColWidths.back();
    }
    const CGFloat content = _formView->contentFrame().size.width;
    if (!_arColWidths.empty() && sum < content) {
        const CGFloat extra = (content - sum) / static_cast<CGFloat>(_arColWidths.size());
        for (auto& width : _arColWidths) width += extra;
    }
}

void CTableGridRT::Reload() {
    const auto grid = att();
    // Widths are computed before the reload so freezeFormViewWidthForCol reads the fresh values.
    calculateFormViewColWidth();
    const auto data = grid ? grid->dataSource() : nullptr;
    const Array* rows = data && static_cast<size_t>(_nSelectindex) < data->count()
                            ? data->arrayValueAtIndex(static_cast<size_t>(_nSelectindex))
                            : nullptr;
    // One extra row for the title, so a group with no rows or no data still shows the title row.
    _formView->setRowNum(static_cast<uint32_t>((rows ? rows->size() : 0) + 1));
    _formView->setColNum(static_cast<uint32_t>(columns().size()));
    _formView->setFreezeTopRowNum(1);
    _formView->setFreezeColNum(grid ? grid->m_freezeColNum() : 0);
    // The bottom row is frozen only while the attribute has a last statistics row and no filter is
    // active.
    _formView->setFreezeBottomRowNum(
        grid && grid->m_bHasLastStatRow() && !grid->m_bIsFiltering() ? 1 : 0);
    _formView->reload();
}

// ---- Cells --------------------------------------------------------------------------------------

std::shared_ptr<CFormCellView> CTableGridRT::freezeFormViewCellAtIndex(
    CFreezeFormView& grid, const CFormCellIndex& index) {
    const auto& cols = columns();
    // Title cells show the column's show name in white bold centred text, or nothing for a missing
    // column.
    if (index.row() == 0) {
        auto cell = grid.dequeueReusableCellWithIdentifier("titleCell", &index);
        if (!cell) cell = std::make_shared<CFormCellView>("titleCell");
        cell->setHighlightable(false);
        const auto& label = cell->textLable();
        label->setText(index.col() < cols.size() && cols[index.col()]
                           ? cols[index.col()]->m_szColshowname().value_or("")
                           : "");
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setFont(UIFont::boldSystemFontOfSize(12));
        return cell;
    }
    // A missing cell attribute gives mode 0, so the default branch draws a plain cell with empty
    // text.
    const auto cellAtt = cellAttWithIndex(index);
    const int mode = cellAtt ? cellAtt->m_mode() : 0;
    const std::string text = cellAtt ? cellAtt->m_szText().value_or("") : std::string();
    // Each kind of cell has its own reuse identifier, so a dequeued cell is of the class made for
    // that identifier.
    auto dequeue = [&](const char* identifier) {
        return grid.dequeueReusableCellWithIdentifier(identifier, &index);
    };
    std::shared_ptr<CFormCellView> cell;
    switch (mode) {
        case 2:
            cell = dequeue("textInputCell");
            if (!cell) cell = std::make_shared<CFormTextInputCellView>("textInputCell");
            cell->textLable()->setText(text);
            break;
        case 3:
        // Modes 3 and 7 both draw a selector showing the attribute's check state.
        case 7: {
            cell = dequeue("selectorCell");
            if (!cell) cell = std::make_shared<CFormSelectorCellView>("selectorCell");
            cell->setHighlightable(false);
            if (auto selector = std::dynamic_pointer_cast<CFormSelectorCellView>(cell)) {
                selector->setUnique(false);
                selector->setChosed(cellAtt && cellAtt->m_bCheck());
            }
            break;
        }
        case 4:
            cell = dequeue("linkCell");
            if (!cell) cell = std::make_shared<CFormLinkCellView>("linkCell");
            if (auto link = std::dynamic_pointer_cast<CFormLinkCellView>(cell)) link->setText(text);
            break;
        case 5:
            cell = dequeue("takePhotoCell");
            if (!cell) cell = std::make_shared<CFormTakePhotoCellView>("takePhotoCell");
            cell->setHighlightable(false);
            break;
        case 6:
            cell = dequeue("dropdownCell");
            if (!cell) cell = std::make_shared<CFormDropDownCellView>("dropdownCell");
            cell->setHighlightable(false);
            cell->textLable()->setText(text);
            break;
        case 8:
            cell = dequeue("imageCell");
            if (!cell) cell = std::make_shared<CFormImageCellView>("imageCell");
            // Image cells always show the fixed image named "logo".
            if (auto image = std::dynamic_pointer_cast<CFormImageCellView>(cell))
                image->imageView()->setImage(UIImage::imageNamed("logo"));
            break;
        case 10:
            cell = dequeue("callCell");
            if (!cell) cell = std::make_shared<CFormCallCellView>("callCell");
            cell->textLable()->setText(text);
            break;
        default:
            cell = dequeue("normalCell");
            if (!cell) cell = std::make_shared<CFormCellView>("normalCell");
            cell->setHighlightable(false);
            cell->textLable()->setText(text);
            break;
    }
    // Focus is set on every path because a reused cell may still carry the focus of its last
    // index.
    cell->setIsFocus(cellAtt && cellAtt->m_bFocus());
    return cell;
}

CGFloat CTableGridRT::freezeFormViewWidthForCol(CFreezeFormView& /*grid*/, uint32_t col) {
    // Columns past the computed widths fall back to the form view's default width.
    return col < _arColWidths.size() ? _arColWidths[col] : CFormView::kDefaultColWidth;
}

void CTableGridRT::resizeableFormViewColAtIndexWidthDidChange(CResizeableFormView& /*view*/,
                                                              uint32_t col, CGFloat width) {
    // A dragged width is kept for later width queries until the next Reload recomputes all widths.
    if (col < _arColWidths.size()) _arColWidths[col] = width;
}

void CTableGridRT::resizeableFormViewDidStartResize(CResizeableFormView& /*view*/) {
    // Resize start and end reach the screen only when it says it answers them.
    const auto screen = std::dynamic_pointer_cast<CTableGridRTDelegate>(m_delegate().lock());
    if (screen && screen->responds(CTableGridRTDelegateOp::StartResize))
        screen->TableGridRTStartResize(*this);
}

void CTableGridRT::resizeableFormViewDidEndResize(CResizeableFormView& /*view*/) {
    const auto screen = std::dynamic_pointer_cast<CTableGridRTDelegate>(m_delegate().lock());
    if (screen && screen->responds(CTableGridRTDelegateOp::EndResize))
        screen->TableGridRTEndResize(*this);
}

// Writes the value into the row's TGLP dictionary under the column's item name.
void CTableGridRT::storeInRow(const CFormCellIndex& index, const std::string& value) {
    const auto row = rowAtIndex(index);
    const auto cellAtt = cellAttWithIndex(index);
    // A column without an item code shows the edit but has no place in the row to keep it.
    if (!row || !row->TGLP() || !cellAtt || cellAtt->m_szColname().value_or("").empty()) return;
    row->TGLP()->set(*cellAtt->m_szColname(), Value(value));
}

void CTableGridRT::freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                                     const CFormCellIndex& index) {
    // Any click on a cell that is not a text input cell ends the current edit, including the title
    // row and cells without an attribute, which take mode -1 and go no further.
    const auto cellAtt = cellAttWithIndex(index);
    const int mode = cellAtt ? cellAtt->m_mode() : -1;
    if (_bEditingText && mode != 2 && _textInputField)
        _textInputField->textField()->resignFirstResponder();
    if (index.row() == 0 || !cellAtt) return;
    const auto cell = grid.cellAtIndex(&index);
    const auto row = rowAtIndex(index);
    switch (mode) {
        // The row's TGLP becomes the selected item data, or an empty dictionary without one,
        // before the screen hears of the link click, so the screen can read that row.
        case 4: {
            if (auto link = std::dynamic_pointer_cast<CFormLinkCellView>(cell))
                link->setHasClicked(true);
            if (const auto grid = att(); grid && row)
                grid->setM_dicSelecteditemdata(row->TGLP() ? *row->TGLP() : Dictionary());
            const auto screen =
                std::dynamic_pointer_cast<CTableGridRTDelegate>(m_delegate().lock());
            if (screen) screen->TableGridRTClick(*this, cellAtt->m_linkatt());
            break;
        }
        case 3: {
            // Flips the check; with a "checked:unchecked" pair such as "Y:N" a checked cell stores
            // "Y" and an unchecked one "N". Mode 7 cells fall to the default branch and do nothing
            // on a click.
            const bool checked = !cellAtt->m_bCheck();
            cellAtt->setM_bCheck(checked);
            if (auto selector = std::dynamic_pointer_cast<CFormSelectorCellView>(cell))
                selector->setChosed(checked);
            const auto parts =
                text::componentsSeparatedByString(cellAtt->m_szTf().value_or(""), ":");
            // Without a "checked:unchecked" pair the row keeps "1" and "0".
            std::string value = checked ? "1" : "0";
            if (parts.size() >= 2) value = checked ? parts[0] : parts[1];
            storeInRow(index, value);
            break;
        }
        case 6: {
            // Menu titles are the combo box entries' values, with an empty title for a null entry.
            std::vector<std::string> titles;
            if (const auto& combo = cellAtt->m_comboboxatt()) {
                for (const auto& entry : combo->m_arDropdownlist())
                    titles.push_back(entry ? entry->m_szValue().value_or("") : std::string());
            }
            // Any open menu is dismissed first, and _dropDownIndex keeps the clicked cell so the
            // choice lands there even if the selection moves.
            if (_popupMenuView) _popupMenuView->dismiss();
            _dropDownIndex = CFormCellIndex::indexWithtRow(index.row(), index.col());
            _popupMenuView = std::make_shared<CPopupMenuView>(std::move(titles), cell);
            _popupMenuView->setDelegate(std::weak_ptr<CPopupViewDelegate>(
                std::static_pointer_cast<CPopupMenuViewDelegate>(self())));
            _popupMenuView->show();
            break;
        }
        case 2:
            startEditCellText();
            break;
        case 10: {
            // The web view is made on the first call and reused, loading a tel URL built from the
            // cell's text.
            if (!_callView) _callView = std::make_shared<UIWebView>();
            _callView->loadRequest("tel://" + cellAtt->m_szText().value_or(""));
            break;
        }
        default:
            break;
    }
}

void CTableGridRT::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) {
    menu.dismiss();
    // Falls back to the current selection when no drop-down cell was kept, and stops when neither
    // exists.
    const auto index = _dropDownIndex ? _dropDownIndex : _formView->curSelectedIndex();
    if (!index) return;
    const auto& titles = menu.titles();
    // A row past the titles sets empty text.
    const std::string text = row < titles.size() ? titles[row] : std::string();
    if (const auto cell = _formView->formView()->cellAtIndex(index.get()))
        cell->textLable()->setText(text);
    if (const auto cellAtt = cellAttWithIndex(*index)) cellAtt->setM_szText(text);
    // The first entry stands for no choice.
    storeInRow(*index, text.empty() || row == 0 ? std::string() : text);
}

// ---- Text editing -------------------------------------------------------------------------------

void CTableGridRT::stopObserving() {
    if (_textInputField) PropertyObserver::removeObserver(this, *_textInputField->textField());
}

// Column resizing is off while a text or search field edits and back on when editing ends.
void CTableGridRT::setResizeable(bool on) {
    _formView->setResizeable(on);
}

void CTableGridRT::startEditCellText() {
    // The search field gives up the keyboard and the previous bar stops being observed before a
    // new bar is made.
    if (_searchBar && _searchBar->searchfield()) _searchBar->searchfield()->resignFirstResponder();
    stopObserving();
    const CGFloat width = _formView->frame().size.width;
    // With no edit active the bar starts hidden one bar height above the top and slides in below;
    // when it replaces a bar during an edit it starts at the top at once.
    auto bar = std::make_shared<CFormCellTextInputView>(
        CGRectMake(0, _bEditingText ? 0 : -CFormCellTextInputView::kHeight, width,
                   CFormCellTextInputView::kHeight));
    const auto me = self();
    const auto& field = bar->textField();
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(me));
    field->setReturnKeyType(UIReturnKeyDone);
    const std::weak_ptr<CTableGridRT> weak = me;
    // Typing arrives through the editing-changed event and text set in code through the observer
    // below; both reach formCellTextDidChange, which ignores text that has not changed.
    field->addTarget(this,
                     {"formCellTextDidChange:",
                      [weak](UIControl& sender, UIEvent*) {
                          if (const auto grid = weak.lock())
                              grid->formCellTextDidChange(static_cast<UITextField&>(sender));
                      }},
                     UIControlEventEditingChanged);
    addSubview(bar);

    const auto selected = _formView->curSelectedIndex();
    const auto cellAtt = selected ? cellAttWithIndex(*selected) : nullptr;
    const std::string input = cellAtt ? cellAtt->m_szEditinput().value_or("") : std::string();
    // An edit input of "n" gives an integer keypad and "nd" a decimal one; any other value keeps
    // the default keyboard.
    if (input == "n") {
        NumberTextField::setNumberKeyBoardType(*field, kIntegerKeyPad);
    } else if (input == "nd") {
        NumberTextField::setNumberKeyBoardType(*field, kDecimalKeyPad);
    }
    if (selected) _curEditIndex = CFormCellIndex(selected->row(), selected->col());
    field->setText(cellAtt ? cellAtt->m_szText().value_or("") : std::string());
    // The replaced bar waits in _oldInputFields until its field ends editing, when
    // textFieldDidEndEditing removes it.
    if (_textInputField) _oldInputFields.push_back(_textInputField);
    _textInputField = bar;
    field->becomeFirstResponder();
    if (const auto container = page()) container->TextFieldDidBeginEditing(*this, field.get());
    PropertyObserver::observe(this, *field, "text", [weak](Object& object, const std::string&) {
        if (const auto grid = weak.lock())
            grid->formCellTextDidChange(static_cast<UITextField&>(object));
    });

    // Only the first edit slides things: the bar moves to the top and the search bar moves up out
    // of sight, or without a search bar the grid moves down and shrinks by the bar height.
    // endEditCellText undoes the same moves.
    if (!_bEditingText) {
        _bEditingText = true;
        setResizeable(false);
        const auto searchBar = _searchBar;
        const auto formView = _formView;
        UIView::animateWithDuration(kInputBarDuration, [bar, searchBar, formView] {
            CGRect frame = bar->frame();
            frame.origin.y = 0;
            bar->setFrame(frame);
            if (searchBar) {
                CGRect barFrame = searchBar->frame();
                barFrame.origin.y = -barFrame.size.height;
                searchBar->setFrame(barFrame);
            } else {
                CGRect gridFrame = formView->frame();
                gridFrame.origin.y = CFormCellTextInputView::kHeight;
                gridFrame.size.height -= CFormCellTextInputView::kHeight;
                formView->setFrame(gridFrame);
            }
        });
    }
    if (selected) _formView->scrollToIndex(selected.get(), true);
}

void CTableGridRT::formCellTextDidChange(UITextField& field) {
    // Text from any field but the current bar's is ignored.
    if (!_textInputField || &field != _textInputField->textField().get()) return;
    const std::string text = field.text();
    if (const auto cell = _formView->formView()->cellAtIndex(&_curEditIndex))
        cell->textLable()->setText(text);
    const auto cellAtt = cellAttWithIndex(_curEditIndex);
    if (!cellAtt) return;
    // Returns only when the text is set and equal: an unset text with empty input still stores ""
    // once.
    if (cellAtt->m_szText().value_or("") == text && cellAtt->m_szText()) return;
    cellAtt->setM_szText(text);
    storeInRow(_curEditIndex, text);
    if (const auto grid = att()) {
        const std::weak_ptr<CTableGridRT> weak = self();
        // The attribute works out which other cells of the group depend on this one and passes
        // them back, and the weak pointer lets the callback do nothing once the control is gone.
        grid->valueHasChangedInGroup(static_cast<size_t>(_nSelectindex), _curEditIndex,
                                     [weak](const std::vector<CFormCellIndexPtr>& cells) {
                                         if (const auto me = weak.lock())
                                             me->valueChangedAtIndexes(cells);
                                     });
    }
}

void CTableGridRT::textFieldDidEndEditing(UITextField& field) {
    // The current bar ends the whole edit; an older bar is only removed.
    if (_textInputField && &field == _textInputField->textField().get()) {
        endEditCellText();
        return;
    }
    // A replaced bar leaves once its field has ended editing.
    for (auto it = _oldInputFields.begin(); it != _oldInputFields.end(); ++it) {
        if ((*it)->textField().get() == &field) {
            (*it)->removeFromSuperview();
            // Returns right after erase, so the invalidated iterator is never used.
            _oldInputFields.erase(it);
            return;
        }
    }
}

void CTableGridRT::endEditCellText() {
    _bEditingText = false;
    setResizeable(true);
    // Clears the selection and tells the page before the bar slides away.
    _formView->setCurSelectedIndex(nullptr);
    const auto bar = _textInputField;
    if (const auto container = page())
        container->TextFieldDidEndEditing(*this, bar ? bar->textField().get() : nullptr);
    const auto searchBar = _searchBar;
    const auto formView = _formView;
    const std::weak_ptr<CTableGridRT> weak = self();
    // Slides the bar back above the top and restores the search bar or the grid's frame; the
    // completion then stops observing and removes the bar.
    UIView::animateWithDuration(
        kInputBarDuration,
        [bar, searchBar, formView] {
            if (bar) {
                CGRect frame = bar->frame();
                frame.origin.y = -CFormCellTextInputView::kHeight;
                bar->setFrame(frame);
            }
            if (searchBar) {
                CGRect barFrame = searchBar->frame();
                barFrame.origin.y = 0;
                searchBar->setFrame(barFrame);
            } else {
                CGRect gridFrame = formView->frame();
                gridFrame.origin.y = 0;
                gridFrame.size.height += CFormCellTextInputView::kHeight;
                formView->setFrame(gridFrame);
            }
        },
        [weak, bar](bool) {
            const auto me = weak.lock();
            if (!bar) return;
            PropertyObserver::removeObserver(me.get(), *bar->textField());
            bar->removeFromSuperview();
            // A new edit may have begun meanwhile with another bar.
            if (me && me->_textInputField == bar) me->_textInputField.reset();
        });
}

bool CTableGridRT::textFieldShouldReturn(UITextField& field) {
    setResizeable(true);
    // Resigning ends editing, which reaches textFieldDidEndEditing and so endEditCellText.
    field.resignFirstResponder();
    return true;
}

void CTableGridRT::ResignFirstResponder() {
    if (_searchBar && _searchBar->searchfield()) _searchBar->searchfield()->resignFirstResponder();
    if (_textInputField) _textInputField->textField()->resignFirstResponder();
}

void CTableGridRT::KeyBoardWillShow(CGFloat /*height*/, const Notification& noti) {
    // The grid's bottom is set to the bottom of the content area left by the keyboard: content
    // ending at 300 with the grid at y 44 gives a height of 256, clamped at 0.
    const CGRect content = contentFrameWithKeyboardNoti(noti);
    const auto formView = _formView;
    UIView::animateWithDuration(tableGridRTKeyboardDuration(noti), [formView, content] {
        CGRect frame = formView->frame();
        frame.size.height = std::max<CGFloat>(0, CGRectGetMaxY(content) - frame.origin.y);
        formView->setFrame(frame);
    });
    // While editing, the selected cell is scrolled back into view above the keyboard.
    if (_bEditingText) {
        if (const auto selected = _formView->curSelectedIndex())
            _formView->scrollToIndex(selected.get(), true);
    }
}

void CTableGridRT::KeyBoardWillHide(CGFloat /*height*/, const Notification& noti) {
    // The same computation grows the grid back as the keyboard leaves.
    const CGRect content = contentFrameWithKeyboardNoti(noti);
    const auto formView = _formView;
    UIView::animateWithDuration(tableGridRTKeyboardDuration(noti), [formView, content] {
        CGRect frame = formView->frame();
        frame.size.height = std::max<CGFloat>(0, CGRectGetMaxY(content) - frame.origin.y);
        formView->setFrame(frame);
    });
}

// ---- Search -------------------------------------------------------------------------------------

std::string CTableGridRT::searchText() const {
    return _searchBar ? _searchBar->searchText() : std::string();
}

// The page hears of the editing field, the return key reads Done, and resizing stays off until the
// search field ends editing.
bool CTableGridRT::searchBarShouldBeginEditing(CCustomSearchBar& bar) {
    const auto& field = bar.searchfield();
    if (const auto container = page()) container->TextFieldDidBeginEditing(*this, field.get());
    if (field) field->setReturnKeyType(UIReturnKeyDone);
    setResizeable(false);
    return true;
}

void CTableGridRT::searchBarTextDidEndEditing(CCustomSearchBar& /*bar*/) {
    setResizeable(true);
}

void CTableGridRT::searchBarTextDidChange(CCustomSearchBar& /*bar*/, const std::string& text) {
    const auto grid = att();
    // Search only works with a data source.
    if (!grid || !grid->m_qdDatasource()) return;
    const auto& filter = grid->m_gsaGn();
    // Filtering stays on while there is text or a filter choice other than 0; clearing the text
    // with the filter at 0 turns it off, and Reload then shows every row and may freeze the
    // statistics row again.
    const bool filtering = !text.empty() || (filter && filter->m_nDefault() != 0);
    grid->setM_bIsFiltering(filtering);
    if (filtering) grid->searchWithContent(text, false);
    Reload();
}

bool CTableGridRT::searchBarSearchButtonClicked(CCustomSearchBar& bar) {
    if (const auto& field = bar.searchfield()) field->resignFirstResponder();
    return true;
}

void CTableGridRT::searchBarBookmarkButtonClicked(CCustomSearchBar& /*bar*/) {}

void CTableGridRT::barCodeClicked(CCustomSearchBar& /*bar*/) {
    // Both text fields give up the keyboard before the page handles the scan.
    ResignFirstResponder();
    if (const auto container = page()) container->TableGridRTBarCodeClick(*this);
}

void CTableGridRT::dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) {
    // The search field gives up the keyboard before the page handles the filter button.
    if (const auto& field = bar.searchfield()) field->resignFirstResponder();
    if (const auto container = page()) container->TableGridDropDownClick(*this, &button);
}

void CTableGridRT::imagePickerControllerDidFinishPickingMedia(
    ZBarReaderViewController& reader, const std::vector<ZBarSymbol>& symbols,
    CGImageRef /*image*/) {
    // The reader is dismissed even when it found nothing; the first symbol's data is used.
    reader.dismissViewControllerAnimated(true, nullptr);
    if (symbols.empty() || !_searchBar) return;
    const auto delegate = _searchBar->delegate();
    // The delegate is detached while the text is set so searchBarTextDidChange does not run a
    // second search; it is restored right after.
    _searchBar->setDelegate({});
    _searchBar->setSearchText(symbols.front().data);
    _searchBar->setDelegate(delegate);
    const auto grid = att();
    if (!grid) return;
    // A scan clears a filter whose button shows a title, resetting the choice to 0 and the title
    // to the all choice, before searching the scanned text with the flag true.
    if (const auto& button = _searchBar->ddbtn(); button && !button->title().empty()) {
        if (grid->m_gsaGn()) grid->m_gsaGn()->setM_nDefault(0);
        button->setTitle(CRichTextFullScreenCtrlAtt::kAllChoice);
    }
    grid->searchWithContent(searchText(), true);
    grid->setM_bIsFiltering(true);
    Reload();
}

// ---- Filter list --------------------------------------------------------------------------------

int CTableGridRT::numberOfRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    // The picker lists the filter's values, and none without a filter or values.
    const auto grid = att();
    const auto& filter = grid ? grid->m_gsaGn() : nullptr;
    return filter && filter->m_qdValue() ? static_cast<int>(filter->m_qdValue()->count()) : 0;
}

std::string CTableGridRT::pickerPanelViewControllerTitleForRow(
    CPickerPanelViewController& /*panel*/, int row, int /*component*/) {
    const auto grid = att();
    const auto& filter = grid ? grid->m_gsaGn() : nullptr;
    // A row outside the values gives an empty title.
    if (!filter || !filter->m_qdValue() || row < 0 ||
        static_cast<size_t>(row) >= filter->m_qdValue()->count())
        return {};
    return filter->m_qdValue()->getValueForIndex(static_cast<size_t>(row)).stringValue();
}

int CTableGridRT::defaultRowInPickerPanelViewController(CPickerPanelViewController& /*panel*/) {
    const auto grid = att();
    // The filter's current choice is the picker's starting row, 0 without a filter.
    return grid && grid->m_gsaGn() ? grid->m_gsaGn()->m_nDefault() : 0;
}

void CTableGridRT::pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                               int row) {
    const auto grid = att();
    // Picking the current choice again changes nothing.
    if (!grid || !grid->m_gsaGn() || grid->m_gsaGn()->m_nDefault() == row) return;
    grid->m_gsaGn()->setM_nDefault(row);
    if (_searchBar && _searchBar->ddbtn())
        _searchBar->ddbtn()->setTitle(pickerPanelViewControllerTitleForRow(panel, row, 0));
    // Choice 0 with empty search text turns filtering off; any other case searches: row 2 with
    // empty text turns filtering on and searches "" with the flag false.
    if (row == 0 && searchText().empty()) {
        grid->setM_bIsFiltering(false);
    } else {
        grid->setM_bIsFiltering(true);
        grid->searchWithContent(searchText(), false);
    }
    Reload();
}
