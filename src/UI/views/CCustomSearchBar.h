#pragma once
// The search bar of the lists: a plain view that lays out, from a style type, up to four
// elements in one row of its area (from the left edge, `customAreaW` wide): a search
// field, a drop-down filter button, a scan button and a hide button. Style bits:
//   1 the search field (the rest of the area), 2 the drop-down button (85),
//   4 the scan button "扫码" (45), 8 the hide button "取消" (45).
// It passes the field's editing events and the buttons' clicks to one delegate.

#include <memory>
#include <string>

#include "CDropDownButton.h"
#include "NSRange.h"
#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UITextField.h"
#include "UIView.h"

class CCustomSearchBar;

// A text field with fixed insets for its text and its side images.
class CCustomSearchBarTextField : public UITextField {
public:
    explicit CCustomSearchBarTextField(CGRect frame = CGRect{}) : UITextField(frame) {}
    std::string className() const override { return "CCustomSearchBarTextField"; }

    CGRect textRectForBounds(CGRect bounds) const override;
    CGRect placeholderRectForBounds(CGRect bounds) const override;
    CGRect editingRectForBounds(CGRect bounds) const override;
    CGRect clearButtonRectForBounds(CGRect bounds) const override;
    CGRect rightViewRectForBounds(CGRect bounds) const override;
    CGRect leftViewRectForBounds(CGRect bounds) const override;

private:
    // The text's place: `narrow` and `wide` are the width cuts without and with a left view.
    CGRect insetRect(CGRect bounds, CGFloat narrow, CGFloat wide) const;
};

enum class CCustomSearchBarDelegateOp {
    BarCodeClicked,
    ClearSearchField,
    DropDownButtonClick,
    ShouldBeginEditing,
    TextDidBeginEditing,
    ShouldEndEditing,
    TextDidEndEditing,
    TextDidChange,
    ShouldChangeTextInRange,
    SearchButtonClicked,
    HideButtonClicked,
    ResetFilter,
    BookmarkButtonClicked,
};

// Every operation is optional: declare the ones answered with setResponds. Questions not
// answered are taken as yes.
class CCustomSearchBarDelegate : public OptionalMethods<CCustomSearchBarDelegateOp> {
public:
    // The scan button was pressed (the field has already resigned).
    virtual void barCodeClicked(CCustomSearchBar& /*bar*/) {}
    // May the field clear?
    virtual bool clearSearchField(CCustomSearchBar& /*bar*/) { return true; }
    virtual void dropDownButtonClick(CCustomSearchBar& /*bar*/, CDropDownButton& /*button*/) {}
    virtual bool searchBarShouldBeginEditing(CCustomSearchBar& /*bar*/) { return true; }
    virtual void searchBarTextDidBeginEditing(CCustomSearchBar& /*bar*/) {}
    virtual bool searchBarShouldEndEditing(CCustomSearchBar& /*bar*/) { return true; }
    virtual void searchBarTextDidEndEditing(CCustomSearchBar& /*bar*/) {}
    virtual void searchBarTextDidChange(CCustomSearchBar& /*bar*/, const std::string& /*text*/) {}
    virtual bool searchBarShouldChangeTextInRangeReplacementText(
        CCustomSearchBar& /*bar*/, NSRange /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    // The return key; the answer is the field's should-return answer.
    virtual bool searchBarSearchButtonClicked(CCustomSearchBar& /*bar*/) { return true; }
    virtual void searchBarHideButtonClicked(CCustomSearchBar& /*bar*/) {}
    virtual void searchBarResetFilter(CCustomSearchBar& /*bar*/, CDropDownButton& /*button*/) {}
    // Declared for the form controls that share this protocol; the bar never sends it.
    virtual void searchBarBookmarkButtonClicked(CCustomSearchBar& /*bar*/) {}
};

class CCustomSearchBar : public UIView {
public:
    enum : int {
        SearchField = 1,
        DropDownButton = 2,
        ScanButton = 4,
        HideButton = 8,
    };

    // Style 1 over the frame's width.
    explicit CCustomSearchBar(CGRect frame = CGRect{});
    CCustomSearchBar(CGRect frame, int styleType);
    CCustomSearchBar(CGRect frame, int styleType, CGFloat customAreaWidth);
    ~CCustomSearchBar() override;

    std::string className() const override { return "CCustomSearchBar"; }

    // Lays the elements of the type out in the rectangle (buttons made anew, the field
    // kept).
    void create(CGRect rect, int type);
    int type() const { return _type; }
    // Lays out again when the type differs.
    void setType(int type);
    CGFloat customAreaW() const { return _customAreaW; }
    // The width change goes to the field (or to the drop-down when there is no field); the
    // buttons move with the area's right edge.
    void setCustomAreaW(CGFloat width);
    // Removes the background picture for good, so that the colour shows.
    void setBackgroundColor(std::shared_ptr<UIColor> color) override;
    const std::string& hiddenLabelText() const { return _hiddenLabelText; }
    void setHiddenLabelText(const std::string& text);
    const std::shared_ptr<UIImage>& backgroundimage() const { return _backgroundimage; }
    void setBackgroundimage(std::shared_ptr<UIImage> image) { _backgroundimage = std::move(image); }

    const std::shared_ptr<CCustomSearchBarTextField>& searchfield() const { return _searchfield; }
    const std::shared_ptr<CDropDownButton>& ddbtn() const { return _ddbtn; }
    const std::shared_ptr<UIButton>& barCodeBtn() const { return _barCodeBtn; }
    const std::shared_ptr<UIButton>& hideBtn() const { return _hideBtn; }
    const std::shared_ptr<UIImageView>& bgimage() const { return _bgimage; }
    bool scanButtonClicked() const { return _bScanbtnclick; }

    std::string searchText() const;
    // Tells the delegate as typing would, when the text changes.
    void setSearchText(const std::string& text);

    bool resignFirstResponder() override;
    bool becomeFirstResponder() override;

    const std::weak_ptr<CCustomSearchBarDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CCustomSearchBarDelegate> delegate) {
        _delegate = std::move(delegate);
    }

private:
    class Relay;
    friend class Relay;

    std::shared_ptr<UIButton> makeButton(const std::string& title, CGRect frame,
                                         const char* actionName,
                                         void (CCustomSearchBar::*action)());
    void hideButtonClecked();
    void barCodeBtnClicked();
    void textFieldDidChange();

    std::shared_ptr<UIImageView> _bgimage;
    bool _bScanbtnclick = false;
    std::shared_ptr<CDropDownButton> _ddbtn;
    std::shared_ptr<UIButton> _barCodeBtn;
    std::shared_ptr<UIButton> _hideBtn;
    int _type = 0;
    std::shared_ptr<UIImage> _backgroundimage;
    std::weak_ptr<CCustomSearchBarDelegate> _delegate;
    CGFloat _customAreaW = 0;
    std::shared_ptr<CCustomSearchBarTextField> _searchfield;
    std::string _hiddenLabelText;
    // The field's and the drop-down's delegate on the bar's behalf (both hold their
    // delegates weakly; the relay lives as long as the bar).
    std::shared_ptr<Relay> m_relay;
};
