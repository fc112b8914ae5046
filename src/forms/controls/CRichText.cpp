/*
 * Builds and serves one form page. CreateRTCtrls turns the page model's attribute tree into
 * runtime controls, depth first. Each attribute passes through visibility, query-page and
 * panel-content checks, and the owner hears before and after each control is made. The controls
 * found by EnumRichTextCtrl's pre-order walk then get keyboard insets, number keypad routing,
 * picker panels, the barcode reader and request cancelling. URL templates in download and image
 * attributes are filled with page values, which are percent-escaped so each value stays inside one
 * path component.
 */
#include "CRichText.h"

#include <algorithm>
#include <mutex>

#include "CCustomNumberKeyBoard.h"
#include "CDispatchHelpers.h"
#include "CFoldListRT.h"
#include "CPanelRT.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextEventDelegate.h"
#include "CRichTextFullScreenCtrl.h"
#include "CRichTextLogicExpress.h"
#include "CRichTextParse.h"
#include "CTabRT.h"
#include "CTableGridRT.h"
#include "CViewBaseViewController.h"
#include "Dispatch.h"
#include "UIColorExtend.h"
#include "UIViewExtend.h"
#include "UIWindow.h"
#include "ZBarReaderViewController.h"

namespace {

// Characters a value keeps as they are inside one path component.
bool richTextIsUnreservedPathByte(unsigned char c) {
    // Works on bytes, not characters: every byte of a multi-byte UTF-8 character is 0x80 or above
    // and fails here, so each such byte is escaped on its own.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A value made safe to stand as one path component: it cannot add components, a query, a
// fragment or a step up.
std::string richTextEscapePathValue(const std::string& value) {
    static const char* kHex = "0123456789ABCDEF";
    // A value made only of dots, such as "." or "..", would act as a path step, so all its dots
    // are escaped: ".." becomes "%2E%2E". A dot inside a longer value such as "a.b" stays as it
    // is. An empty value gives an empty result.
    const bool onlyDots =
        !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c == '.'; });
    std::string out;
    for (const char ch : value) {
        // The byte is read unsigned so that c >> 4 and c & 0xF index 0..15 of kHex even for bytes
        // of 0x80 and above.
        const auto c = static_cast<unsigned char>(ch);
        if (richTextIsUnreservedPathByte(c) && !(onlyDots && c == '.')) {
            out.push_back(ch);
        } else {
            // Escaped as %XX in upper-case hex; for example '/' (0x2F) becomes "%2F" and a space
            // becomes "%20".
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

CRichText::CRichText(CGRect frame) : UIScrollView(frame) {
    // Registration runs before any factory look-up that this page makes.
    registerRuntimeClasses();
    // Marks the picker panel's cancel and finish callbacks as answered by this page.
    CPickerPanelViewDelegate::setResponds(
        {CPickerPanelViewDelegateOp::DidCancel, CPickerPanelViewDelegateOp::DidFinish});
    setBackgroundColor(UIColorExtend::colorWithHex(kBackgroundColor));
    setClipsToBounds(true);
    setShowsVerticalScrollIndicator(false);
}

std::shared_ptr<CRichText> CRichText::sharedPage() {
    // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the page yet. Control
    // creation and PickerPanelShow both call this, so the page must be held by a shared_ptr before
    // either runs.
    return std::static_pointer_cast<CRichText>(shared_from_this());
}

CRichTextCtrlTypes::RuntimeFactory CRichText::ctrlClassForType(int type) {
    // Registers on every look-up, so a look-up made before any page has been built still finds the
    // classes; an unknown type yields an empty factory.
    registerRuntimeClasses();
    return CRichTextCtrlTypes::runtimeFactoryForType(type);
}

// ---- Creation ----------------------------------------------------------------------------------

void CRichText::CreateRTCtrls() {
    const CGRect b = bounds();
    const int flags = m_page ? m_page->m_nQ() : 0;
    // Bit 0x10 set with bit 0x01 clear makes a full-screen page; any other flags are kept as they
    // are. Examples: 0x10 or 0x30 gives 16; 0x11 stays 17, which is neither page type; 0x01 gives
    // 1, a query page. This must be set before any control is created, because
    // createRTCtrlWithFrame reads it.
    m_type = (flags & 0x11) == 0x10 ? kFullScreenPage : flags;
    // The old root is taken out of the view tree. m_root is weak, so the view tree was its only
    // keeper, and a rebuild replaces the controls rather than stacking them.
    if (auto old = m_root.lock()) old->removeFromSuperview();
    m_root.reset();
    std::shared_ptr<CRichTextCtrl> root;
    if (m_page && m_page->rootViewRTAtt()) root = createRTCtrlWithFrame(b, m_page->rootViewRTAtt());
    // The first full-screen child gets the page height left below its siblings. Example: siblings
    // 60 and 50 tall give 110 + 10 = 120, so on a 600-tall page it gets 480. Siblings 200 tall
    // give 210, which is capped at 140. The root is told of the shrink so it can move what
    // follows.
    if (root && m_type == kFullScreenPage && root->arChildRTCtrls().size() >= 2) {
        CGFloat sum = 0;
        for (const auto& child : root->arChildRTCtrls()) {
            if (!child->asFullScreenCtrl()) sum += UIViewExtend::height(child.get());
        }
        if (sum > 0) sum += 10;
        const CGFloat offset = std::min(sum, kMaxFullScreenOffset);
        for (const auto& child : root->arChildRTCtrls()) {
            if (!child->asFullScreenCtrl()) continue;
            CGRect f = child->frame();
            f.size.height = b.size.height - offset;
            child->setFrame(f);
            root->richTextCtrlSizeChange(*child, -offset);
            break;
        }
    }
    m_root = root;
    if (root) {
        addSubview(root);
        // The scrollable area follows the root's frame; without a root there is nothing to scroll.
        setContentSize(root->frame().size);
    } else {
        setContentSize(CGSizeZero);
    }
}

std::shared_ptr<CRichTextCtrl> CRichText::createRTCtrlWithFrame(
    CGRect frame, const std::shared_ptr<CRichTextCtrlAtt>& att) {
    // Every nullptr return means the control is left out; its parent simply omits it from its
    // child list.
    if (!att) return nullptr;
    const int type = att->m_nCtrltype();
    const auto factory = ctrlClassForType(type);
    if (!factory) return nullptr;
    // On a query page only attributes whose m_nQ is 1 are built. Views and panels are exempt, so
    // the qualifying controls nested inside them can still be reached.
    if (m_type == kQueryPage && att->m_nQ() != 1 && type != kRTCtrlView && type != kRTCtrlPanel)
        return nullptr;
    // Visibility is evaluated anew on each build and written back into the attribute.
    att->setM_bVisible(calculateStringValueToBoolValue(att->m_szVisible()));
    if (!att->m_bVisible()) {
        // A position control hidden by the literal "0", not by a condition that merely evaluates
        // false, still starts locating. CancelRequest stops it, because it has no control.
        if (type == kRTCtrlPosition && att->m_szVisible() == std::optional<std::string>("0")) {
            if (auto position = std::dynamic_pointer_cast<CPositionRTAtt>(att))
                position->BeginLocation();
        }
        return nullptr;
    }
    const auto owner = m_owner.lock();
    // The owner hears of the attribute before URL filling and tab filtering, and before disable
    // and NA are evaluated.
    if (owner && owner->responds(CRichTextDelegateOp::WillCreateRTCtrl))
        owner->RichTextWillCreateRTCtrl(*this, att);
    prepareToCreateCtrlWithAtt(att);
    // Disable and NA are evaluated only for visible controls.
    att->setM_bDisable(calculateStringValueToBoolValue(att->m_szDisable()));
    att->setM_bNA(calculateStringValueToBoolValue(att->m_szNA()));
    auto ctrl = std::dynamic_pointer_cast<CRichTextCtrl>(factory(frame, att, sharedPage()));
    if (!ctrl) return nullptr;
    ctrl->setUserInteractionEnabled(!att->m_bDisable());
    CRichTextCtrl::CtrlList children;
    // Children are laid out in the parent's content frame and built before the parent joins any
    // view tree.
    if (const auto& list = att->arChildCtrlAtts()) {
        const CGRect content = ctrl->contentFrame();
        for (const auto& childAtt : *list) {
            if (auto child = createRTCtrlWithFrame(content, childAtt)) children.push_back(child);
        }
    }
    ctrl->setArChildRTCtrls(std::move(children));
    // The owner hears of the new control once its children are set. This includes a panel that is
    // dropped just below.
    if (owner && owner->responds(CRichTextDelegateOp::DidCreateRTCtrl))
        owner->RichTextDidCreateRTCtrl(*this, ctrl);
    if (type == kRTCtrlPanel) {
        const auto panel = std::dynamic_pointer_cast<CPanelRT>(ctrl);
        const auto content = panel ? panel->contentViewCtrl() : nullptr;
        // A panel without content, or whose content's children were all left out, is dropped, so
        // an empty panel never shows.
        if (!content || content->arChildRTCtrls().empty()) return nullptr;
    }
    return ctrl;
}

// Changes the attribute in place, so a later rebuild starts from URLs already filled and tab items
// already kept.
void CRichText::prepareToCreateCtrlWithAtt(const std::shared_ptr<CRichTextCtrlAtt>& att) {
    switch (att->m_nCtrltype()) {
        case kRTCtrlDownload:
            // A download with no text, or with empty text, ends with no text.
            att->setM_szText(ReplaceURLTempleteString(att->m_szText()));
            break;
        case kRTCtrlImage:
            if (auto image = std::dynamic_pointer_cast<CImageRTAtt>(att)) {
                RTTextList urls;
                for (const auto& url : image->m_arImageUrls()) {
                    // Empty image URLs are dropped, and so is any URL that filling turns to none.
                    if (url.empty()) continue;
                    if (auto filled = ReplaceURLTempleteString(url)) urls.push_back(*filled);
                }
                image->setM_arImageUrls(std::move(urls));
            }
            break;
        case kRTCtrlTab:
            if (auto tab = std::dynamic_pointer_cast<CTabRTAtt>(att)) {
                std::vector<std::shared_ptr<CTabItemAtt>> kept;
                for (const auto& item : tab->m_arTabitem()) {
                    if (!item) continue;
                    const auto& visible = item->m_szVisiable();
                    // A missing or empty condition, or "0", hides the tab item; "1" keeps it
                    // without evaluating anything.
                    if (!visible || visible->empty() || *visible == "0") continue;
                    if (*visible != "1") {
                        // Any other string is evaluated as an expression. Without a page, or
                        // without a result, the item is dropped.
                        const auto result = m_page ? m_page->InitRichTextLExpWithRTCtrlKv()
                                                         .calculateExpressionWithString(*visible)
                                                   : std::nullopt;
                        if (!result || !Value(*result).boolValue()) continue;
                    }
                    kept.push_back(item);
                }
                tab->setM_arTabitem(std::move(kept));
            }
            break;
        default:
            break;
    }
}

// ---- Look-ups ----------------------------------------------------------------------------------

std::shared_ptr<CTabRT> CRichText::getTabRT() const {
    // Only the root's direct children are searched, and the first tab found wins.
    const auto root = m_root.lock();
    if (!root) return nullptr;
    for (const auto& child : root->arChildRTCtrls()) {
        if (auto tab = std::dynamic_pointer_cast<CTabRT>(child)) return tab;
    }
    return nullptr;
}

std::shared_ptr<CRichTextFrameAtt> CRichText::currentRTFrameAtt() const {
    if (const auto tab = getTabRT()) {
        // With a tab, its current page's model is used; if that index has no page the result is
        // nullptr, not this page's model.
        const auto page = tab->richTextViewAtIndex(tab->currentRichTextViewIndex());
        return page ? page->m_attribute() : nullptr;
    }
    return m_page;
}

std::shared_ptr<CRichTextCtrl> CRichText::RichTextCtrlOfID(const std::string& ctrlId) {
    std::shared_ptr<CRichTextCtrl> found;
    EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool& goOn) {
        // Controls without an ID never match. The first match in pre-order wins, and the walk
        // stops there.
        if (ctrl->m_att()->m_szID() == std::optional<std::string>(ctrlId)) {
            found = ctrl;
            goOn = false;
        }
    });
    return found;
}

void CRichText::EnumRichTextCtrl(const CtrlVisitor& visitor) {
    // The root itself is not visited, only what lies below it.
    if (const auto root = m_root.lock()) EnumRichTextCtrl(root->arChildRTCtrls(), visitor);
}

bool CRichText::EnumRichTextCtrl(const std::vector<std::shared_ptr<CRichTextCtrl>>& list,
                                 const CtrlVisitor& visitor) {
    for (const auto& ctrl : list) {
        if (!ctrl) continue;
        bool goOn = true;
        // A false return tells each outer level that the visitor stopped, so the whole walk ends,
        // not just the current list.
        visitor(ctrl, goOn);
        if (!goOn) return false;
        if (!ctrl->arChildRTCtrls().empty() && !EnumRichTextCtrl(ctrl->arChildRTCtrls(), visitor))
            return false;
    }
    return true;
}

// ---- Page events -------------------------------------------------------------------------------

bool CRichText::TriggerLoadEvent() {
    // Sent only when the page asks for the load event and the owner also implements the event
    // delegate; the return tells whether it was sent.
    if (!m_page || (m_page->m_nEvent() & kRTPageEventLoad) == 0) return false;
    auto events = std::dynamic_pointer_cast<CRichTextEventDelegate>(m_owner.lock());
    if (!events) return false;
    events->OnLoad(m_page->m_onloadeventtarget(), *this);
    return true;
}

bool CRichText::TriggerBackEvent() {
    // Same rule as the load event, with the back bit and target.
    if (!m_page || (m_page->m_nEvent() & kRTPageEventBack) == 0) return false;
    auto events = std::dynamic_pointer_cast<CRichTextEventDelegate>(m_owner.lock());
    if (!events) return false;
    events->OnBack(m_page->m_onbackeventtarget(), *this);
    return true;
}

// ---- Keyboard and editing
// ------------------------------------------------------------------------

void CRichText::keyboardWillShow(CGFloat height, const Notification& noti) {
    CRichTextFullScreenCtrl* fullScreen = nullptr;
    EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool& goOn) {
        // The first full-screen control anywhere below the root takes the keyboard; the page's
        // inset is then left alone.
        if ((fullScreen = ctrl->asFullScreenCtrl())) goOn = false;
    });
    if (fullScreen) {
        fullScreen->KeyBoardWillShow(height, noti);
        return;
    }
    UIView::animateWithDuration(kKeyboardDuration, [&] {
        UIEdgeInsets insets = contentInset();
        // The inset grows by the keyboard height and keyboardWillHide takes off the height it is
        // given, so the two heights must match or the inset drifts.
        insets.bottom += height;
        setContentInset(insets);
    });
    if (const auto current = m_current.lock()) {
        // Into the part of the page the keyboard leaves free: the rectangle is taken as tall
        // as the keyboard's cover of the page, so that its own bottom ends above the keyboard.
        CGRect rect = current->convertRectToView(current->bounds(), this);
        const CGRect page = convertRectToView(bounds(), nullptr);
        const CGFloat below =
            window() ? window()->bounds().size.height - CGRectGetMaxY(page) : CGFloat(0);
        // Example: window 800 tall, page bottom at 700 (100 below) and keyboard 300 give 200
        // extra. A page reaching the window bottom gives the full 300.
        rect.size.height += std::max<CGFloat>(0, height - std::max<CGFloat>(0, below));
        scrollRectToVisible(rect, true);
    }
}

void CRichText::keyboardWillHide(CGFloat height, const Notification& noti) {
    // The edited control is forgotten as soon as the keyboard hides, so later resigns go through
    // the tab or fold-list search.
    m_current.reset();
    CRichTextFullScreenCtrl* fullScreen = nullptr;
    EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool& goOn) {
        if ((fullScreen = ctrl->asFullScreenCtrl())) goOn = false;
    });
    if (fullScreen) {
        fullScreen->KeyBoardWillHide(height, noti);
        return;
    }
    UIView::animateWithDuration(kKeyboardDuration, [&] {
        UIEdgeInsets insets = contentInset();
        insets.bottom -= height;
        setContentInset(insets);
    });
}

void CRichText::TextFieldDidBeginEditing(CRichTextCtrl& ctrl, UITextField* field) {
    // Remembered so that keyboardWillShow can scroll this control into view and
    // ResignFirstResponder can reach it.
    m_current = ctrl.sharedCtrl();
    // The keypad always hears of the field now edited, so it never stays up for, nor types
    // into, the field edited before. Edits, grids and fold lists hand it their fields; any
    // other control's field only when its keyboard type asks for the keypad.
    const std::string kind = ctrl.className();
    // Exact class-name matches only: a subclass reporting another name counts only through its
    // keyboard type.
    const bool numberKind = kind == "CEditRT" || kind == "CTableGridRT" || kind == "CFoldListRT";
    const bool asksForPad = field && (field->keyboardType() & kNumberKeyBoardTypeBit) != 0;
    CCustomNumberKeyBoard::handleTextFieldKeyBoard(
        field && (numberKind || asksForPad)
            ? std::static_pointer_cast<UITextField>(field->shared_from_this())
            : nullptr);
}

void CRichText::TextViewDidBeginEditing(CRichTextCtrl& ctrl, UITextView* /*view*/) {
    m_current = ctrl.sharedCtrl();
    // Text views never get the number keypad; the keypad is told no field is being edited.
    CCustomNumberKeyBoard::handleTextFieldKeyBoard(nullptr);
}

void CRichText::TextFieldDidEndEditing(CRichTextCtrl& ctrl, UITextField* /*field*/) {
    // Clears only when the ending control is still the current one, so a late end from a previous
    // control does not forget a newer one.
    if (m_current.lock().get() == &ctrl) m_current.reset();
}

void CRichText::TextViewDidEndEditing(CRichTextCtrl& ctrl, UITextView* /*view*/) {
    if (m_current.lock().get() == &ctrl) m_current.reset();
}

void CRichText::ResignFirstResponder() {
    // The current control resigns. Without one, the first tab (through its current page) or fold
    // list among the root's direct children resigns, whichever comes first.
    if (const auto current = m_current.lock()) {
        current->ResignFirstResponder();
        return;
    }
    const auto root = m_root.lock();
    if (!root) return;
    for (const auto& child : root->arChildRTCtrls()) {
        if (const auto tab = std::dynamic_pointer_cast<CTabRT>(child)) {
            if (const auto page = tab->currentTextView()) page->ResignFirstResponder();
            return;
        }
        if (const auto fold = std::dynamic_pointer_cast<CFoldListRT>(child)) {
            fold->ResignFirstResponder();
            return;
        }
    }
}

void CRichText::richTextCtrlSizeChange(CRichTextCtrl& /*ctrl*/, CGFloat /*offset*/) {
    const auto root = m_root.lock();
    // Both arguments are ignored; the content size always follows the root's frame.
    setContentSize(root ? root->frame().size : CGSizeZero);
}

// ---- Conditions
// ----------------------------------------------------------------------------------

bool CRichText::calculateStringValueToBoolValue(const std::optional<std::string>& condition) const {
    // Without a page, only the literal "1" is true; "0", an empty or missing string and any
    // expression are false.
    if (m_page) return m_page->calculateStringValueToBoolValue(condition);
    if (!condition || condition->empty() || *condition == "0") return false;
    return *condition == "1";
}

bool CRichText::TextNeedHeightLightByLE(const std::string& expressionId) {
    if (!m_page) return false;
    CRichTextLogicExpress::Error error;
    const auto result =
        m_page->InitRichTextLExpWithRTCtrlKv().calculateLogicExpressionWithKeyString(expressionId,
                                                                                     error);
    // Highlighted only when the expression evaluates without error to something other than "0".
    return !error && result && *result != "0";
}

// ---- Drop-downs and pickers
// ------------------------------------------------------------------------

void CRichText::ComboBoxRTClick(CRichTextCtrl& ctrl, UIView* button) {
    // Every drop-down, date, resolution, search-filter and grid click goes through
    // PickerPanelShow.
    PickerPanelShow(ctrl, button);
}

void CRichText::DateTimerRTClick(CRichTextCtrl& ctrl, UIView* button) {
    PickerPanelShow(ctrl, button);
}

void CRichText::ResolutionDropdownBtnClick(CRichTextCtrl& ctrl, UIView* button) {
    PickerPanelShow(ctrl, button);
}

void CRichText::ListRTSearchFilterClick(CRichTextCtrl& ctrl, UIView* button) {
    PickerPanelShow(ctrl, button);
}

void CRichText::FoldListRTSearchFilterClick(CRichTextCtrl& ctrl, UIView* button) {
    PickerPanelShow(ctrl, button);
}

void CRichText::TableGridDropDownClick(CRichTextCtrl& ctrl, UIView* button) {
    PickerPanelShow(ctrl, button);
}

void CRichText::PickerPanelShow(CRichTextCtrl& ctrl, UIView* /*button*/) {
    ResignFirstResponder();
    const auto control = ctrl.sharedCtrl();
    // -1 means no panel; kinds not listed below return without showing anything.
    int panelType = -1;
    // The data source is held weakly, so the panel does not keep the control alive.
    std::weak_ptr<CPickerPanelViewDataSource> source =
        std::dynamic_pointer_cast<CPickerPanelViewDataSource>(control);
    switch (control->m_att()->m_nCtrltype()) {
        case kRTCtrlComboBox:
        case kRTCtrlList:
        case kRTCtrlTakePhoto:
        case kRTCtrlFoldList:
            panelType = PickerPanelTypeList;
            break;
        case kRTCtrlTableGrid:
            panelType = PickerPanelTypeList;
            if (const auto grid = std::dynamic_pointer_cast<CTableGridRT>(control))
                source = grid->currentPickerPanDataSourceDelegate();
            break;
        case kRTCtrlDateTimer:
            if (const auto date = std::dynamic_pointer_cast<CDateTimerRTAtt>(control->m_att())) {
                const int kind = date->m_nDatetimertype();
                // The date kind is itself the panel type, and only kinds from kDateTimerDate to
                // kDateTimerDateTime are accepted.
                if (kind >= kDateTimerDate && kind <= kDateTimerDateTime) panelType = kind;
            }
            break;
        default:
            break;
    }
    if (panelType < 0) return;
    auto panel = std::make_shared<CPickerPanelViewController>(panelType);
    panel->setDataSource(source);
    panel->setDelegate(std::weak_ptr<CPickerPanelViewDelegate>(sharedPage()));
    panel->show();
}

void CRichText::pickerPanelViewControllerDidCancel(CPickerPanelViewController& /*panel*/) {}

void CRichText::pickerPanelViewControllerDidFinish(CPickerPanelViewController& panel) {
    // Finishing does the same as cancelling, which does nothing here.
    pickerPanelViewControllerDidCancel(panel);
}

// ---- Barcode reader
// --------------------------------------------------------------------------------

void CRichText::BarCodeRTBarCodeClick(CRichTextCtrl& ctrl) {
    const auto root = CViewBaseViewController::getRootViewController();
    // Without a root view controller no reader is shown.
    if (!root) return;
    auto reader = std::make_shared<ZBarReaderViewController>();
    // The reader reports to the clicked control; the delegate is null when the control is not a
    // reader delegate.
    reader->setReaderDelegate(std::dynamic_pointer_cast<ZBarReaderDelegate>(ctrl.sharedCtrl()));
    reader->setSupportedOrientationsMask(kReaderOrientations);
    reader->setSymbologyEnabled(ZBarSymbology::I25, false);
    root->presentViewController(reader, true);
}

void CRichText::ListRTBarCodeClick(CRichTextCtrl& ctrl) {
    BarCodeRTBarCodeClick(ctrl);
}

void CRichText::FoldListRTBarCodeClick(CRichTextCtrl& ctrl) {
    // Fold lists and grids reach the same reader through the list handler.
    ListRTBarCodeClick(ctrl);
}

void CRichText::TableGridRTBarCodeClick(CRichTextCtrl& ctrl) {
    ListRTBarCodeClick(ctrl);
}

// --- Panels and fold lists ------------------------------------------------------------------

std::shared_ptr<UIView> CRichText::CreatePanelCtrls(CRichTextCtrl&, CGRect,
                                                    const std::shared_ptr<CRichTextCtrlAtt>&) {
    return nullptr;
}

void CRichText::panelRT(CRichTextCtrl&, bool) {}

CGFloat CRichText::FoldListRTCellHeight(CRichTextCtrl&, CGRect,
                                        const std::shared_ptr<CRichTextCtrlAtt>&) {
    return 0;
}

std::shared_ptr<UIView> CRichText::CreateFoldListCellCtrls(
    CRichTextCtrl&, CGRect, const std::shared_ptr<CRichTextCtrlAtt>&) {
    return nullptr;
}

// ---- Links and requests
// ------------------------------------------------------------------------------

int CRichText::ParseLinkString(const std::optional<std::string>& link,
                               const CRichTextFrameAtt::LinkComplete& complete) {
    std::shared_ptr<CRichTextFrameAtt> page;
    // The responder and current page are read inside a block on the main thread. page is captured
    // by reference and read after the call, which relies on the call with true having run the
    // block by then.
    dispatchMainThread(true, [&] {
        ResignFirstResponder();
        page = currentRTFrameAtt();
    });
    // Returns 0 when there is no current page.
    return page ? page->ParseLinkString(link, complete) : 0;
}

std::shared_ptr<CRichTextCtrlAtt> CRichText::ParseLinkAtt(const std::string& xml) const {
    CRichTextParse parser;
    return parser.ParseLinkStringAtt(xml);
}

std::optional<std::string> CRichText::ReplaceURLTempleteString(
    const std::optional<std::string>& url) const {
    if (!url || url->empty()) return std::nullopt;
    const std::string& text = *url;
    std::vector<std::string> components;
    size_t start = 0;
    // Splits on '/' and drops empty pieces, so "a//b/" comes back as "a/b": repeated and trailing
    // slashes are lost.
    while (start <= text.size()) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string::npos ? text.size() : slash;
        if (end > start) components.push_back(text.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Text made only of slashes is returned unchanged.
    if (components.empty()) return text;
    const auto valueOf = [&](const std::string& key) {
        const auto value = m_page ? m_page->GetValueFromKey(key) : std::nullopt;
        // A key without a page value is replaced by the escaped key itself.
        return richTextEscapePathValue(value ? *value : key);
    };
    const auto keyOf = [](const std::string& component) -> std::optional<std::string> {
        bool same = true;
        std::string key = CRichTextLogicExpress::SplitQJ(component, same);
        // SplitQJ reports through same that the component holds no key reference, so it is left as
        // it is.
        if (same) return std::nullopt;
        return key;
    };
    // Every component but the last is replaced whole when it is a key reference.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        if (const auto key = keyOf(components[i])) components[i] = valueOf(*key);
    }
    std::string& last = components.back();
    const size_t dot = last.find('.');
    const std::string name = last.substr(0, dot);
    // In the last component only the part before the first dot is tested. When it is a key, the
    // filled name keeps just the text between the first and second dot: a name with ".tar.gz" ends
    // with ".tar". A value "a b" with ".png" gives "a%20b.png".
    if (const auto key = keyOf(name)) {
        std::string filled = valueOf(*key);
        if (dot != std::string::npos) {
            const size_t next = last.find('.', dot + 1);
            filled += "." + last.substr(dot + 1, next == std::string::npos ? std::string::npos
                                                                           : next - dot - 1);
        }
        last = filled;
    }
    // Joined as the path: the scheme keeps its double slash, an absolute path its leading one.
    std::string out = text.front() == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += (i == 1 && components[0].back() == ':') ? "//" : "/";
        out += components[i];
    }
    return out;
}

void CRichText::CancelRequest() {
    // A tab cancels its own pages' requests first; then every attribute of the page shown now is
    // visited.
    if (const auto tab = getTabRT()) tab->CancelRequest();
    const auto page = currentRTFrameAtt();
    if (!page) return;
    page->EnumRichTextCtrlAtt([](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        const auto ctrl = std::dynamic_pointer_cast<CRichTextCtrl>(att->m_rtctrl());
        if (ctrl) {
            ctrl->CancelRequest();
        } else if (att->m_nCtrltype() == kRTCtrlPosition) {
            if (auto position = std::dynamic_pointer_cast<CPositionRTAtt>(att)) {
                position->EndLocation();
                position->EndGetAddress();
            }
        }
    });
}

void CRichText::CancelLoadDynamicData() {
    const auto page = currentRTFrameAtt();
    if (!page) return;
    page->EnumRichTextCtrlAtt([](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        // Only list controls cancel dynamic loading.
        if (att->m_nCtrltype() != kRTCtrlList) return;
        if (const auto ctrl = std::dynamic_pointer_cast<CRichTextCtrl>(att->m_rtctrl()))
            ctrl->CancelLoadDynamicData();
    });
}
