/*
 * Lays out a search bar whose style bits pick its parts: the hide button, the scan button and the
 * drop-down button are placed from the custom area's right edge inward, and the search field fills
 * what is left. A private Relay is the delegate of the field and the drop-down, and it turns their
 * callbacks into calls on the bar's own delegate; only ops that delegate says it responds to are
 * used, and a missing answer counts as yes. CCustomSearchBarTextField insets its text around a
 * left icon and puts its clear button and side views in fixed 15-point squares. setType can run
 * create again: it drops the old buttons and drop-down but keeps an existing field, only moving
 * it.
 */
#include "CCustomSearchBar.h"

#include "CUIStyleSkinManager.h"
#include "UIButtonExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"

namespace {

constexpr CGFloat kMargin = 5;
// Each room is a part's width plus a 5-point gap: 40 + 5 and 80 + 5.
constexpr CGFloat kSmallButtonRoom = 45;
constexpr CGFloat kSmallButtonWidth = 40;
constexpr CGFloat kDropDownRoom = 85;
constexpr CGFloat kDropDownWidth = 80;
constexpr CGFloat kSideImage = 15;

// Null views are ignored, so parts the style type left out need no checks by callers.
void moveRight(UIView* view, CGFloat distance) {
    if (!view) return;
    CGRect f = view->frame();
    f.origin.x += distance;
    view->setFrame(f);
}

void widen(UIView* view, CGFloat distance) {
    if (!view) return;
    CGRect f = view->frame();
    f.size.width += distance;
    view->setFrame(f);
}

}  // namespace

// --- Field -------------------------------------------------------------------------------

CGRect CCustomSearchBarTextField::insetRect(CGRect b, CGFloat narrow, CGFloat wide) const {
    // A right view leaves the whole bounds for text. A left view, an icon at x 7 and 15 wide,
    // pushes the text to x 27; in 200-wide bounds the text rect is 150 wide, or 190 wide from x 7
    // without an icon.
    if (rightView()) return b;
    if (leftView())
        return CGRectMake(b.origin.x + 27, b.origin.y, b.size.width - wide, b.size.height);
    return CGRectMake(b.origin.x + 7, b.origin.y, b.size.width - narrow, b.size.height);
}

CGRect CCustomSearchBarTextField::textRectForBounds(CGRect bounds) const {
    // The text narrows by 10 or 50; the placeholder and the editing rect narrow by 14 or 54.
    return insetRect(bounds, 10, 50);
}

CGRect CCustomSearchBarTextField::placeholderRectForBounds(CGRect bounds) const {
    return insetRect(bounds, 14, 54);
}

CGRect CCustomSearchBarTextField::editingRectForBounds(CGRect bounds) const {
    return insetRect(bounds, 14, 54);
}

CGRect CCustomSearchBarTextField::clearButtonRectForBounds(CGRect b) const {
    // A 15 × 15 square whose x is 20 short of the right edge, centred vertically: height 30 gives
    // y 7.5. The right view takes the same square.
    return CGRectMake(b.size.width - 20, (b.size.height - kSideImage) / 2, kSideImage, kSideImage);
}

CGRect CCustomSearchBarTextField::rightViewRectForBounds(CGRect bounds) const {
    return clearButtonRectForBounds(bounds);
}

CGRect CCustomSearchBarTextField::leftViewRectForBounds(CGRect b) const {
    return CGRectMake(7, (b.size.height - kSideImage) / 2, kSideImage, kSideImage);
}

// --- Relay -------------------------------------------------------------------------------

class CCustomSearchBar::Relay : public UITextFieldDelegate, public CDropDownButtonDelegate {
public:
    explicit Relay(CCustomSearchBar& bar) : m_bar(bar) {
        // Declares the ops it implements, so the field and drop-down call into it.
        UITextFieldDelegate::setResponds(
            {UITextFieldDelegateOp::ShouldBeginEditing, UITextFieldDelegateOp::DidBeginEditing,
             UITextFieldDelegateOp::ShouldEndEditing, UITextFieldDelegateOp::DidEndEditing,
             UITextFieldDelegateOp::ShouldChangeCharacters, UITextFieldDelegateOp::ShouldClear,
             UITextFieldDelegateOp::ShouldReturn});
        CDropDownButtonDelegate::setResponds({CDropDownButtonDelegateOp::DropDownButtonClick,
                                              CDropDownButtonDelegateOp::DropDownButtonReset});
    }

    bool textFieldShouldBeginEditing(UITextField&) override {
        // A bar without the SearchField bit refuses editing before its delegate is asked.
        if (!(m_bar._type & SearchField)) return false;
        return ask(
            CCustomSearchBarDelegateOp::ShouldBeginEditing,
            [&](CCustomSearchBarDelegate& d) { return d.searchBarShouldBeginEditing(m_bar); });
    }
    void textFieldDidBeginEditing(UITextField&) override {
        tell(CCustomSearchBarDelegateOp::TextDidBeginEditing,
             [&](CCustomSearchBarDelegate& d) { d.searchBarTextDidBeginEditing(m_bar); });
    }
    bool textFieldShouldEndEditing(UITextField&) override {
        return ask(CCustomSearchBarDelegateOp::ShouldEndEditing,
                   [&](CCustomSearchBarDelegate& d) { return d.searchBarShouldEndEditing(m_bar); });
    }
    void textFieldDidEndEditing(UITextField&) override {
        tell(CCustomSearchBarDelegateOp::TextDidEndEditing,
             [&](CCustomSearchBarDelegate& d) { d.searchBarTextDidEndEditing(m_bar); });
    }
    bool textFieldShouldChangeCharacters(UITextField&, NSRange range,
                                         const std::string& replacement) override {
        // Typing after a scan ends the scan's hold on the clear button.
        m_bar._bScanbtnclick = false;
        // The scan flag is cleared even when the change is then refused.
        if (!(m_bar._type & SearchField)) return false;
        return ask(
            CCustomSearchBarDelegateOp::ShouldChangeTextInRange, [&](CCustomSearchBarDelegate& d) {
                return d.searchBarShouldChangeTextInRangeReplacementText(m_bar, range, replacement);
            });
    }
    bool textFieldShouldClear(UITextField& field) override {
        // Right after a scan the keyboard goes away with the text.
        if (m_bar._bScanbtnclick) field.resignFirstResponder();
        return ask(CCustomSearchBarDelegateOp::ClearSearchField,
                   [&](CCustomSearchBarDelegate& d) { return d.clearSearchField(m_bar); });
    }
    bool textFieldShouldReturn(UITextField&) override {
        // The return key acts as the search button.
        return ask(
            CCustomSearchBarDelegateOp::SearchButtonClicked,
            [&](CCustomSearchBarDelegate& d) { return d.searchBarSearchButtonClicked(m_bar); });
    }

    void dropDownButtonClick(CDropDownButton& button) override {
        tell(CCustomSearchBarDelegateOp::DropDownButtonClick,
             [&](CCustomSearchBarDelegate& d) { d.dropDownButtonClick(m_bar, button); });
    }
    void dropDownButtonReset(CDropDownButton& button) override {
        // The drop-down's reset reaches the bar's delegate as the ResetFilter op.
        tell(CCustomSearchBarDelegateOp::ResetFilter,
             [&](CCustomSearchBarDelegate& d) { d.searchBarResetFilter(m_bar, button); });
    }

    template <typename Send>
    void tell(CCustomSearchBarDelegateOp op, Send&& send) {
        sendOptional(m_bar._delegate, op, std::forward<Send>(send));
    }
    // The delegate's answer, yes when it does not answer.
    template <typename Ask>
    bool ask(CCustomSearchBarDelegateOp op, Ask&& question) {
        // A missing or expired delegate counts as yes.
        auto d = m_bar._delegate.lock();
        if (!d || !d->responds(op)) return true;
        return question(*d);
    }

private:
    // A plain reference; the lambdas of the buttons and field check the weak relay before they
    // reach the bar.
    CCustomSearchBar& m_bar;
};

// --- Bar ---------------------------------------------------------------------------------

CCustomSearchBar::CCustomSearchBar(CGRect frame) : CCustomSearchBar(frame, SearchField) {}

// The custom area defaults to the full frame width.
CCustomSearchBar::CCustomSearchBar(CGRect frame, int styleType)
    : CCustomSearchBar(frame, styleType, frame.size.width) {}

CCustomSearchBar::CCustomSearchBar(CGRect frame, int styleType, CGFloat customAreaWidth)
    : UIView(frame), _customAreaW(customAreaWidth), m_relay(std::make_shared<Relay>(*this)) {
    // create works in the bar's own coordinates. The background image is inserted at index 0
    // afterwards, so it lies behind every part create added.
    create(CGRectMake(0, 0, frame.size.width, frame.size.height), styleType);
    _bgimage = std::make_shared<UIImageView>(UIImage::imageNamed("searchbar_bg.png"));
    _bgimage->setFrame(bounds());
    insertSubview(_bgimage, 0);
}

CCustomSearchBar::~CCustomSearchBar() = default;

std::shared_ptr<UIButton> CCustomSearchBar::makeButton(const std::string& title, CGRect frame,
                                                       const char* actionName,
                                                       void (CCustomSearchBar::*action)()) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    UIButtonExtend::SetTitle(*button, title);
    UIButtonExtend::SetBackgroundImage(
        *button,
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("searchbar_btn_normal.png")));
    UIButtonExtend::SetTitleColor(*button, UIColor::blackColor());
    UIButtonExtend::SetFont(*button, UIFont::systemFontOfSize(15));
    button->setFrame(frame);
    // Captured weakly, so the button does not keep the relay alive.
    std::weak_ptr<Relay> relay = m_relay;
    button->addTarget(this,
                      UIControlAction{actionName,
                                      [this, relay, action](UIControl&, UIEvent*) {
                                          // The relay lives exactly as long as the bar.
                                          if (relay.lock()) (this->*action)();
                                      }},
                      UIControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void CCustomSearchBar::create(CGRect rect, int type) {
    // Takes both button members through pointers of one type, removing them from view and
    // resetting them before the new type's parts are made.
    for (auto* button : {static_cast<std::shared_ptr<UIButton>*>(&_hideBtn), &_barCodeBtn}) {
        if (*button) (*button)->removeFromSuperview();
        button->reset();
    }
    if (_ddbtn) _ddbtn->removeFromSuperview();
    _ddbtn.reset();
    _type = type;

    const CGFloat H = rect.size.height;
    const CGFloat elementHeight = H - 10;
    // Centres parts of height H − 10 in the bar: a height of 44 gives parts 34 tall at y 5.
    const CGFloat y = (bounds().size.height - elementHeight) / 2;
    // A is the running right edge. Width 320 with hide, scan and field: hide at x 275, scan at x
    // 230, and the field from x 5, 220 wide (A − 10).
    CGFloat A = _customAreaW;
    if (type & HideButton) {
        _hideBtn = makeButton("取消",
                              CGRectMake(A - kSmallButtonRoom, y, kSmallButtonWidth, elementHeight),
                              "hideButtonClecked:", &CCustomSearchBar::hideButtonClecked);
        A -= kSmallButtonRoom;
    }
    if (type & ScanButton) {
        _barCodeBtn = makeButton(
            "扫码", CGRectMake(A - kSmallButtonRoom, y, kSmallButtonWidth, elementHeight),
            "barCodeBtnClicked:", &CCustomSearchBar::barCodeBtnClicked);
        A -= kSmallButtonRoom;
    }
    if (type & DropDownButton) {
        // Beside a search field the drop-down is 80 wide at A − 85; without one it spans from x 5
        // to A − 5.
        const CGRect f = (type & SearchField)
                             ? CGRectMake(A - kDropDownRoom, y, kDropDownWidth, elementHeight)
                             : CGRectMake(kMargin, y, A - 10, elementHeight);
        _ddbtn = std::make_shared<CDropDownButton>(f);
        _ddbtn->setDelegate(m_relay);
        _ddbtn->setFont(UIFont::systemFontOfSize(15));
        addSubview(_ddbtn);
        A -= kDropDownRoom;
    }
    // Types without a search field stop here, after the buttons and drop-down.
    if (!(type & SearchField)) return;
    const CGRect fieldFrame =
        CGRectMake(rect.origin.x + kMargin, rect.origin.y + kMargin, A - 10, elementHeight);
    // An existing field is only moved; its delegate, target and look stay as first set.
    if (_searchfield) {
        _searchfield->setFrame(fieldFrame);
        return;
    }
    _searchfield = std::make_shared<CCustomSearchBarTextField>(fieldFrame);
    _searchfield->setLeftView(
        std::make_shared<UIImageView>(UIImage::imageNamed("searchbar_leftsearch.png")));
    _searchfield->setLeftViewMode(UITextFieldViewMode::Always);
    _searchfield->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleRightMargin);
    _searchfield->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    _searchfield->setPlaceholder("搜索");
    _searchfield->setReturnKeyType(UIReturnKeySearch);
    _searchfield->setBorderStyle(UITextBorderStyle::RoundedRect);
    _searchfield->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    _searchfield->setFont(UIFont::systemFontOfSize(15));
    // A skin, when present, overrides the return key, border style and background set above.
    if (auto skin = CUIStyleSkinManager::getCustomerBarBarStyleSkin()) {
        _searchfield->setReturnKeyType(skin->searchFieldReturnKeyType());
        _searchfield->setBorderStyle(
            static_cast<UITextBorderStyle>(skin->searchFieldBorderStyle()));
        _searchfield->setBackground(skin->searchFieldBorderImage());
    }
    _searchfield->setDelegate(m_relay);
    std::weak_ptr<Relay> relay = m_relay;
    // Editing changes reach textFieldDidChange only while the relay is alive.
    _searchfield->addTarget(this,
                            UIControlAction{"textFieldDidChange:",
                                            [this, relay](UIControl&, UIEvent*) {
                                                if (relay.lock()) textFieldDidChange();
                                            }},
                            UIControlEventEditingChanged);
    addSubview(_searchfield);
}

void CCustomSearchBar::setType(int type) {
    // Setting the same type again rebuilds nothing.
    if (type == _type) return;
    create(bounds(), type);
}

void CCustomSearchBar::setCustomAreaW(CGFloat width) {
    // Shifts the parts by the difference: 320 → 280 moves the buttons 40 left. With a field, the
    // drop-down moves and the field narrows by 40; otherwise the spanning drop-down narrows.
    const CGFloat change = width - _customAreaW;
    _customAreaW = width;
    moveRight(_hideBtn.get(), change);
    moveRight(_barCodeBtn.get(), change);
    if (_searchfield && (_type & SearchField)) {
        moveRight(_ddbtn.get(), change);
        widen(_searchfield.get(), change);
    } else {
        widen(_ddbtn.get(), change);
    }
}

void CCustomSearchBar::setBackgroundColor(std::shared_ptr<UIColor> color) {
    UIView::setBackgroundColor(std::move(color));
    // A background colour drops the background image for good; no later call brings it back.
    if (_bgimage) _bgimage->removeFromSuperview();
    _bgimage.reset();
}

void CCustomSearchBar::setHiddenLabelText(const std::string& text) {
    _hiddenLabelText = text;
    // The hide button, if it exists, shows the text at once.
    if (_hideBtn) _hideBtn->setTitle(text, UIControlStateNormal);
}

std::string CCustomSearchBar::searchText() const {
    return _searchfield ? _searchfield->text() : std::string();
}

void CCustomSearchBar::setSearchText(const std::string& text) {
    if (!_searchfield) return;
    const std::string previous = _searchfield->text();
    _searchfield->setText(text);
    // The delegate hears a text change only when the text really differs.
    if (previous != text) textFieldDidChange();
}

bool CCustomSearchBar::resignFirstResponder() {
    // False when the bar has no search field.
    return _searchfield && _searchfield->resignFirstResponder();
}

bool CCustomSearchBar::becomeFirstResponder() {
    return _searchfield && _searchfield->becomeFirstResponder();
}

void CCustomSearchBar::hideButtonClecked() {
    m_relay->tell(CCustomSearchBarDelegateOp::HideButtonClicked,
                  [this](CCustomSearchBarDelegate& d) { d.searchBarHideButtonClicked(*this); });
}

void CCustomSearchBar::barCodeBtnClicked() {
    // The flag makes the next clear also dismiss the keyboard (see textFieldShouldClear). The
    // field resigns before the delegate hears of the scan.
    _bScanbtnclick = true;
    if (_searchfield) _searchfield->resignFirstResponder();
    m_relay->tell(CCustomSearchBarDelegateOp::BarCodeClicked,
                  [this](CCustomSearchBarDelegate& d) { d.barCodeClicked(*this); });
}

void CCustomSearchBar::textFieldDidChange() {
    // Reads the field's current text, so it is empty without a field.
    const std::string text = searchText();
    m_relay->tell(CCustomSearchBarDelegateOp::TextDidChange,
                  [&](CCustomSearchBarDelegate& d) { d.searchBarTextDidChange(*this, text); });
}
