#pragma once
// The table grid control: the rows of its attribute's grid data in the spreadsheet view with
// frozen panes, a frozen title row, the attribute's frozen columns and, while nothing is
// searched, a frozen statistics row at the bottom. Text cells are typed into through an input
// bar that slides in above the grid; check cells toggle, drop-down cells choose from a menu,
// link cells run their link and telephone cells place a call. Every change is written into
// the row's source values, and the cells the attribute recalculates show their new text at
// once. An optional search bar searches, filters and scans.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCustomSearchBar.h"
#include "CFormCellIndex.h"
#include "CPickerPanelViewController.h"
#include "CPopupView.h"
#include "CResizeableFormView.h"
#include "CRichTextFullScreenCtrl.h"
#include "CTableGridRTAtt.h"
#include "UIImageView.h"
#include "UITextField.h"
#include "UIWebView.h"
#include "ZBarReaderViewController.h"

class CTableGridRT;

// What the form screen hears of a grid (it answers the resize notices optionally).
enum class CTableGridRTDelegateOp { StartResize, EndResize };

class CTableGridRTDelegate : public OptionalMethods<CTableGridRTDelegateOp> {
public:
    // A link cell was tapped; its row is the attribute's selected item data.
    virtual void TableGridRTClick(CTableGridRT& /*grid*/,
                                  const std::shared_ptr<CStaticTextRTAtt>& /*link*/) {}
    virtual void TableGridRTStartResize(CTableGridRT& /*grid*/) {}
    virtual void TableGridRTEndResize(CTableGridRT& /*grid*/) {}
};

// The input bar: a text field over the search-bar background, the grid's width and 38 high.
class CFormCellTextInputView : public UIView {
public:
    static constexpr CGFloat kHeight = 38;
    explicit CFormCellTextInputView(CGRect frame);
    std::string className() const override { return "CFormCellTextInputView"; }
    const std::shared_ptr<UITextField>& textField() const { return _textField; }

private:
    std::shared_ptr<UIImageView> _background;
    std::shared_ptr<UITextField> _textField;
};

class CTableGridRT : public CRichTextFullScreenCtrl,
                     public CResizeableFormViewDelegate,
                     public CPopupMenuViewDelegate,
                     public UITextFieldDelegate,
                     public CCustomSearchBarDelegate,
                     public CPickerPanelViewDataSource,
                     public ZBarReaderDelegate {
public:
    static constexpr CGFloat kSearchBarHeight = 38;
    static constexpr double kInputBarDuration = 0.25;
    // The custom number keypads of the "n" and "nd" inputs.
    static constexpr int kIntegerKeyPad = 1004;
    static constexpr int kDecimalKeyPad = 4;

    CTableGridRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                 std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CTableGridRT() override;
    std::string className() const override { return "CTableGridRT"; }
    void didCreate() override;

    std::shared_ptr<CTableGridRTAtt> att() const;
    int m_nSelectindex() const { return _nSelectindex; }
    const std::shared_ptr<CCustomSearchBar>& m_searchBar() const { return _searchBar; }
    const std::shared_ptr<CPopupMenuView>& m_popupMenuView() const { return _popupMenuView; }
    const std::shared_ptr<UIWebView>& m_callView() const { return _callView; }
    const std::shared_ptr<CFormCellTextInputView>& m_textInputField() const {
        return _textInputField;
    }
    const CFormCellIndex& m_curEditIndex() const { return _curEditIndex; }
    bool m_bEditingText() const { return _bEditingText; }
    const std::shared_ptr<CResizeableFormView>& formView() const { return _formView; }
    const std::vector<CGFloat>& arColWidths() const { return _arColWidths; }

    void Reload() override;
    void ResignFirstResponder() override;
    // The rows shown: the group m_nSelectindex of the attribute's data.
    CTableGridRows displayData() const;
    // The cell attribute of a form cell; none for the title row and outside the data.
    std::shared_ptr<CTableGridColumnCellAtt> cellAttWithIndex(const CFormCellIndex& index) const;
    void valueChangedAtIndexes(const std::vector<CFormCellIndexPtr>& indexes);
    // The columns of the grid: those the current result shows, or every column before one.
    const std::vector<std::shared_ptr<CTableGridColumnAtt>>& columns() const;

    // The filter list's data source (the page's picker asks the grid for it).
    std::weak_ptr<CPickerPanelViewDataSource> currentPickerPanDataSourceDelegate();

    // ---- Grid ----
    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override;
    void freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                           const CFormCellIndex& index) override;
    CGFloat freezeFormViewWidthForCol(CFreezeFormView& grid, uint32_t col) override;
    void resizeableFormViewColAtIndexWidthDidChange(CResizeableFormView& view, uint32_t col,
                                                    CGFloat width) override;
    void resizeableFormViewDidStartResize(CResizeableFormView& view) override;
    void resizeableFormViewDidEndResize(CResizeableFormView& view) override;

    // ---- Drop-down list ----
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;

    // ---- Text editing ----
    void startEditCellText();
    void endEditCellText();
    void formCellTextDidChange(UITextField& field);
    void textFieldDidEndEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;
    void KeyBoardWillShow(CGFloat height, const Notification& noti) override;
    void KeyBoardWillHide(CGFloat height, const Notification& noti) override;

    // ---- Search bar ----
    bool searchBarShouldBeginEditing(CCustomSearchBar& bar) override;
    void searchBarTextDidEndEditing(CCustomSearchBar& bar) override;
    void searchBarTextDidChange(CCustomSearchBar& bar, const std::string& text) override;
    bool searchBarSearchButtonClicked(CCustomSearchBar& bar) override;
    void searchBarBookmarkButtonClicked(CCustomSearchBar& bar) override;
    void barCodeClicked(CCustomSearchBar& bar) override;
    void dropDownButtonClick(CCustomSearchBar& bar, CDropDownButton& button) override;
    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController& reader,
                                                    const std::vector<ZBarSymbol>& symbols,
                                                    CGImageRef image) override;

    // ---- Filter list ----
    int numberOfRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController& panel, int row,
                                                     int component) override;
    int defaultRowInPickerPanelViewController(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController& panel,
                                                     int row) override;

    // 40 for check, photo and image columns, 80 for the others.
    static CGFloat defWidthForCellType(int mode);

private:
    std::shared_ptr<CTableGridRT> self();
    std::shared_ptr<CRichTextCtrlDelegate> page() const { return m_ctrldelegate().lock(); }
    void calculateFormViewColWidth();
    // Writes a value into the row's source values under the column's item code.
    void storeInRow(const CFormCellIndex& index, const std::string& value);
    CTableGridRowPtr rowAtIndex(const CFormCellIndex& index) const;
    std::string searchText() const;
    void stopObserving();
    void setResizeable(bool on);

    int _nSelectindex = 0;
    std::shared_ptr<CCustomSearchBar> _searchBar;
    std::shared_ptr<CPopupMenuView> _popupMenuView;
    std::shared_ptr<UIWebView> _callView;
    std::shared_ptr<CFormCellTextInputView> _textInputField;
    // Input bars that were replaced and wait for their field's end of editing.
    std::vector<std::shared_ptr<CFormCellTextInputView>> _oldInputFields;
    CFormCellIndex _curEditIndex{0, 0};
    bool _bEditingText = false;
    std::shared_ptr<CResizeableFormView> _formView;
    std::vector<CGFloat> _arColWidths;
    CFormCellIndexPtr _dropDownIndex;
};
