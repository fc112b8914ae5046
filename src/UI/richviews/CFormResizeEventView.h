#pragma once
// A transparent view that takes touches for another view: every touch that begins, moves,
// ends or is cancelled on it is handed on, unchanged, to its target. The resize control
// ignores touches itself and takes them through one of these, which covers only its tab.

#include "UIView.h"

class CFormResizeEventView : public UIView {
public:
    explicit CFormResizeEventView(CGRect frame = CGRect{});
    std::string className() const override { return "CFormResizeEventView"; }

    // Not owned: the target usually owns this view.
    UIView* targetView() const { return m_targetView; }
    void setTargetView(UIView* target) { m_targetView = target; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    UIView* m_targetView = nullptr;
};
