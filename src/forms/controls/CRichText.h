#pragma once
// The view of one form page: a scroll view that makes one runtime control per visible control
// attribute of its page model, nested as the attributes nest, and serves those controls
// (keyboard, pickers, barcode reader, links, size changes). Its owner hears of the controls it
// creates and of the page's load and back events.
//
// Main thread only, except ParseLinkString, which may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CPickerPanelViewController.h"
#include "CRichTextCtrl.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextDelegate.h"
#include "CRichTextFrameAtt.h"
#include "NotificationCenter.h"
#include "UIScrollView.h"

class CTabRT;

class CRichText : public UIScrollView,
                  public CRichTextCtrlDelegate,
                  public CPickerPanelViewDelegate {
public:
    static constexpr uint32_t kBackgroundColor = 0xE6E6E6;
    // Page types of m_nType.
    static constexpr int kQueryPage = 1;
    static constexpr int kFullScreenPage = 16;
    // The most that the controls above a full-screen control may take of the page.
    static constexpr CGFloat kMaxFullScreenOffset = 140;
    static constexpr double kKeyboardDuration = 0.25;
    // The barcode reader: every orientation; Interleaved 2 of 5 is not read.
    static constexpr unsigned kReaderOrientations = 30;

    using CtrlVisitor = std::function<void(const std::shared_ptr<CRichTextCtrl>& ctrl, bool& goOn)>;

    explicit CRichText(CGRect frame = CGRect{});
    std::string className() const override { return "CRichText"; }

    // Registers the runtime classes of the type codes (done by the first page view).
    static void registerRuntimeClasses();

    // ---- Fields ----
    const std::shared_ptr<CRichTextFrameAtt>& m_attribute() const { return m_page; }
    void setM_attribute(std::shared_ptr<CRichTextFrameAtt> page) { m_page = std::move(page); }
    std::weak_ptr<CRichTextDelegate> m_rtdeleagete() const { return m_owner; }
    void setM_rtdeleagete(std::weak_ptr<CRichTextDelegate> owner) { m_owner = std::move(owner); }
    std::shared_ptr<CRichTextCtrl> m_currentctrl() const { return m_current.lock(); }
    const std::vector<std::shared_ptr<CRichTextCtrlAtt>>& m_arCtrlatt() const { return m_ctrlAtts; }
    void setM_arCtrlatt(std::vector<std::shared_ptr<CRichTextCtrlAtt>> list) {
        m_ctrlAtts = std::move(list);
    }
    std::vector<std::shared_ptr<CRichTextCtrl>>& arVisibleCtrl() { return m_visible; }
    void setArVisibleCtrl(std::vector<std::shared_ptr<CRichTextCtrl>> list) {
        m_visible = std::move(list);
    }
    bool m_bHasPanel() const { return m_hasPanel; }
    void setM_bHasPanel(bool has) { m_hasPanel = has; }
    int m_nType() const { return m_type; }
    // The root control; the view tree keeps it.
    std::shared_ptr<CRichTextCtrl> rootViewCtrl() const { return m_root.lock(); }
    void setRootViewCtrl(const std::shared_ptr<CRichTextCtrl>& root) { m_root = root; }

    // ---- Creation and look-ups ----
    static CRichTextCtrlTypes::RuntimeFactory ctrlClassForType(int type);
    // (Re)builds the page's controls.
    void CreateRTCtrls();
    // A new control of the attribute and its children; none when nothing is to be shown.
    std::shared_ptr<CRichTextCtrl> createRTCtrlWithFrame(
        CGRect frame, const std::shared_ptr<CRichTextCtrlAtt>& att);
    void prepareToCreateCtrlWithAtt(const std::shared_ptr<CRichTextCtrlAtt>& att);
    // The page model shown now: a tab control's current page's, else this page's.
    std::shared_ptr<CRichTextFrameAtt> currentRTFrameAtt() const;
    std::shared_ptr<CTabRT> getTabRT() const;
    std::shared_ptr<CRichTextCtrl> RichTextCtrlOfID(const std::string& ctrlId);
    // Every control below the root, each before its children; the visitor clears goOn to stop.
    void EnumRichTextCtrl(const CtrlVisitor& visitor);
    static bool EnumRichTextCtrl(const std::vector<std::shared_ptr<CRichTextCtrl>>& list,
                                 const CtrlVisitor& visitor);

    // ---- Page events ----
    bool TriggerLoadEvent();
    bool TriggerBackEvent();

    // ---- Keyboard and editing ----
    void keyboardWillShow(CGFloat height, const Notification& noti);
    void keyboardWillHide(CGFloat height, const Notification& noti);
    void TextFieldDidBeginEditing(CRichTextCtrl& ctrl, UITextField* field) override;
    void TextViewDidBeginEditing(CRichTextCtrl& ctrl, UITextView* view) override;
    void TextFieldDidEndEditing(CRichTextCtrl& ctrl, UITextField* field) override;
    void TextViewDidEndEditing(CRichTextCtrl& ctrl, UITextView* view) override;
    void ResignFirstResponder();
    void richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) override;

    // ---- Conditions ----
    bool calculateStringValueToBoolValue(const std::optional<std::string>& condition) const;
    bool TextNeedHeightLightByLE(const std::string& expressionId) override;

    // ---- Drop-downs and pickers ----
    void ComboBoxRTClick(CRichTextCtrl& ctrl, UIView* button) override;
    void DateTimerRTClick(CRichTextCtrl& ctrl, UIView* button) override;
    void ResolutionDropdownBtnClick(CRichTextCtrl& ctrl, UIView* button) override;
    void ListRTSearchFilterClick(CRichTextCtrl& ctrl, UIView* button) override;
    void FoldListRTSearchFilterClick(CRichTextCtrl& ctrl, UIView* button) override;
    void TableGridDropDownClick(CRichTextCtrl& ctrl, UIView* button) override;
    // Resigns the keyboard, then shows the picker panel of the control's kind: a list for
    // drop-downs, lists, photo resolutions, grids and fold lists, the date kind's panel for
    // dates; other kinds get none. The control (a grid: its current column) gives the choices.
    void PickerPanelShow(CRichTextCtrl& ctrl, UIView* button);
    void pickerPanelViewControllerDidCancel(CPickerPanelViewController& panel) override;
    void pickerPanelViewControllerDidFinish(CPickerPanelViewController& panel) override;

    // ---- Barcode reader ----
    void BarCodeRTBarCodeClick(CRichTextCtrl& ctrl) override;
    void ListRTBarCodeClick(CRichTextCtrl& ctrl) override;
    void FoldListRTBarCodeClick(CRichTextCtrl& ctrl) override;
    void TableGridRTBarCodeClick(CRichTextCtrl& ctrl) override;

    // ---- Panels and fold lists: they build their own content; the page adds none ----
    std::shared_ptr<UIView> CreatePanelCtrls(CRichTextCtrl& panel, CGRect frame,
                                             const std::shared_ptr<CRichTextCtrlAtt>& att) override;
    void panelRT(CRichTextCtrl& panel, bool foldContent) override;
    CGFloat FoldListRTCellHeight(CRichTextCtrl& list, CGRect frame,
                                 const std::shared_ptr<CRichTextCtrlAtt>& att) override;
    std::shared_ptr<UIView> CreateFoldListCellCtrls(
        CRichTextCtrl& list, CGRect frame, const std::shared_ptr<CRichTextCtrlAtt>& att) override;

    // ---- Links and requests ----
    int ParseLinkString(const std::optional<std::string>& link,
                        const CRichTextFrameAtt::LinkComplete& complete) override;
    std::shared_ptr<CRichTextCtrlAtt> ParseLinkAtt(const std::string& xml) const;
    // The URL with the key references of its path filled from the page; nil for nil or "".
    std::optional<std::string> ReplaceURLTempleteString(
        const std::optional<std::string>& url) const;
    void CancelRequest();
    void CancelLoadDynamicData();

private:
    std::shared_ptr<CRichText> sharedPage();
    void sendLoadOrBack(int bit, const std::shared_ptr<CRichTextEventTarget>& target, bool load,
                        bool& sent);

    std::shared_ptr<CRichTextFrameAtt> m_page;
    std::weak_ptr<CRichTextCtrl> m_current;
    std::vector<std::shared_ptr<CRichTextCtrlAtt>> m_ctrlAtts;
    std::weak_ptr<CRichTextDelegate> m_owner;
    std::vector<std::shared_ptr<CRichTextCtrl>> m_visible;
    bool m_hasPanel = false;
    int m_type = 0;
    std::weak_ptr<CRichTextCtrl> m_root;
};
