#pragma once
// The base of every runtime control of a form page: a view tied to its attribute (which holds
// the value), to the page view that created it (its control delegate, asked for system
// services) and to its event delegate (the form screen, told of the control's events). It
// keeps the tree of nested controls and passes size changes up that tree.
//
// Controls are made with create<T>(…), which registers the control in its attribute once it
// is held by a shared pointer. A destroyed control leaves its attribute, and the value in it,
// readable. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CRichTextCtrlAtt.h"
#include "CRichTextCtrlDelegate.h"
#include "CRichTextEventDelegate.h"
#include "UIView.h"

class CRichTextFullScreenCtrl;

class CRichTextCtrl : public UIView, public CRichTextRuntimeCtrl, public CRichTextCtrlDelegate {
public:
    using CtrlList = std::vector<std::shared_ptr<CRichTextCtrl>>;
    // Called for each control of a walk; setting `stop` ends it.
    using Visitor = std::function<void(const std::shared_ptr<CRichTextCtrl>& ctrl, bool& stop)>;

    CRichTextCtrl(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                  std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    // The same at (0, 0), this wide and 40 high.
    CRichTextCtrl(CGFloat width, std::shared_ptr<CRichTextCtrlAtt> attribute,
                  std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CRichTextCtrl() override;

    // A new control of the class, registered as its attribute's live control.
    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto ctrl = std::make_shared<T>(std::forward<Args>(args)...);
        ctrl->didCreate();
        return ctrl;
    }

    std::string className() const override { return "CRichTextCtrl"; }

    // The frame of a control; containers lay themselves out again when it changes.
    virtual void setFrame(CGRect frame) { UIView::setFrame(frame); }

    // ---- Value (kept in the attribute) ----
    void SetText(const std::optional<std::string>& text, int type) override;
    virtual std::string GetText(int type) const;
    const std::shared_ptr<CRichTextCtrlAtt>& m_att() const { return m_attribute; }

    // ---- What concrete controls do (nothing here) ----
    virtual void ResignFirstResponder() {}
    virtual void CancelRequest() {}
    virtual void Reload() {}
    virtual void ReloadDynamicData() {}
    virtual void CancelLoadDynamicData() {}
    virtual void ReloadStaticData() {}
    virtual int ModifyBackgroundState(const Value& /*state*/) { return 0; }

    // ---- Events: each sends when its bit of the attribute's m_nEvent is set ----
    void TriggerClickEvent();
    void TriggerChangeEvent();
    void TriggerSpecila1Event();
    void TriggerFEvent();
    void TriggerValueChangeEvent();

    // ---- Tree ----
    const CtrlList& arChildRTCtrls() const { return m_children; }
    // Keeps the list and makes this control the parent of each element.
    virtual void setArChildRTCtrls(CtrlList children);
    std::shared_ptr<CRichTextCtrl> parentRTCtrl() const { return m_parent.lock(); }
    void setParentRTCtrl(const std::weak_ptr<CRichTextCtrl>& parent) { m_parent = parent; }
    // Passes the change on to the parent (containers lay out first).
    void richTextCtrlSizeChange(CRichTextCtrl& ctrl, CGFloat offset) override;
    // This control's height changed by `offset`: the control holding it measures its row
    // again and passes the change on; a control placed on the page itself tells the page.
    void tellHolderSizeChange(CGFloat offset);
    // This control, then each child's walk; YES as soon as the visitor stopped.
    bool enumRichTextCtrl(const Visitor& visitor);

    // This control as a full-screen control; null for the others.
    virtual CRichTextFullScreenCtrl* asFullScreenCtrl() { return nullptr; }

    // ---- Delegates and layout ----
    std::weak_ptr<CRichTextCtrlDelegate> m_ctrldelegate() const { return m_ctrlDelegate; }
    void setM_ctrldelegate(std::weak_ptr<CRichTextCtrlDelegate> d) {
        m_ctrlDelegate = std::move(d);
    }
    std::weak_ptr<CRichTextEventDelegate> m_delegate() const { return m_eventDelegate; }
    void setM_delegate(std::weak_ptr<CRichTextEventDelegate> d) { m_eventDelegate = std::move(d); }
    std::weak_ptr<Object> m_ctrlinnerdelegate() const { return m_innerDelegate; }
    void setM_ctrlinnerdelegate(std::weak_ptr<Object> d) { m_innerDelegate = std::move(d); }
    CGRect contentFrame() const { return m_contentFrame; }
    void setContentFrame(CGRect frame) { m_contentFrame = frame; }

    // This control as the shared pointer that holds it.
    std::shared_ptr<CRichTextCtrl> sharedCtrl();

    // Runs once, from create, when the control is held by a shared pointer: registers it in
    // its attribute. Subclasses that hand out a weak pointer to themselves extend it.
    virtual void didCreate();

private:
    using Send = void (CRichTextEventDelegate::*)(const CRichTextEventDelegate::Target&,
                                                  CRichTextCtrl&);
    void trigger(int bit, const std::shared_ptr<CRichTextEventTarget>& target, Send send);

    std::shared_ptr<CRichTextCtrlAtt> m_attribute;
    std::weak_ptr<CRichTextCtrlDelegate> m_ctrlDelegate;
    std::weak_ptr<CRichTextEventDelegate> m_eventDelegate;
    std::weak_ptr<Object> m_innerDelegate;
    CtrlList m_children;
    std::weak_ptr<CRichTextCtrl> m_parent;
    CGRect m_contentFrame{};
};
