#pragma once
// The control laid over a row or a column of the grid while the user resizes it: a
// coloured tab over the row's (column's) handle with a grip of two white lines at its far
// end, and an outline around the row (column) across the table. Dragging the grip changes
// the size step by step within fixed limits; steps that would leave them are ignored.
//
// The control ignores touches itself: it takes them through its event view, which it puts
// into its own superview over the tab (and 10 points beyond it). Only the part of the
// control inside its mask frame (the visible part of the handle strip) is drawn and takes
// touches; an anchor of no width or height collapses the control to nothing.

#include <memory>

#include "CFormResizeEventView.h"
#include "UIView.h"

class CFormResizeCtrlView;

class CFormResizeCtrlViewDelegate {
public:
    virtual ~CFormResizeCtrlViewDelegate() = default;
    // A touch started in the grip zone: a drag begins.
    virtual void formResizeCtrlViewSizeChangeBegin(CFormResizeCtrlView& ctrl) = 0;
    // A touch on the control ended or was cancelled, also one that began no drag.
    virtual void formResizeCtrlViewSizeChangeEnd(CFormResizeCtrlView& ctrl) = 0;
    // An accepted drag step, in points (positive: larger).
    virtual void formResizeCtrlViewSizeChangeWithOffset(CFormResizeCtrlView& ctrl,
                                                        CGFloat offset) = 0;
};

class CFormResizeCtrlView : public UIView {
public:
    enum : int { TypeRow = 0, TypeCol = 1 };
    static constexpr uint32_t kCtrlColor = 0x5FA5D4;
    static constexpr CGFloat kGripZone = 60;
    // Limits of the control's width (height) while a column (row) is dragged; the column
    // (row) itself is 4 points narrower (lower).
    static constexpr CGFloat kMinColCtrlWidth = 40;
    static constexpr CGFloat kMaxColCtrlWidth = 130;
    static constexpr CGFloat kMinRowCtrlHeight = 20;
    static constexpr CGFloat kMaxRowCtrlHeight = 200;

    // Not opaque, ignoring touches, with its event view (not yet placed).
    explicit CFormResizeCtrlView(CGRect frame = CGRect{});
    ~CFormResizeCtrlView() override;

    std::string className() const override { return "CFormResizeCtrlView"; }

    const std::shared_ptr<CFormResizeEventView>& eventView() const { return m_eventView; }
    bool resizeing() const { return m_resizeing; }
    CGPoint prevPoint() const { return m_prevPoint; }

    // The grip sits at the start (left or top) of the tab: for the last row or column.
    bool isReverse() const { return m_isReverse; }
    void setIsReverse(bool reverse);
    const std::weak_ptr<CFormResizeCtrlViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CFormResizeCtrlViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    // TypeRow resizes a row's height, TypeCol a column's width.
    int type() const { return m_type; }
    void setType(int type);
    // The row's (column's) size inside the table, border included.
    CGSize contentSize() const { return m_contentSize; }
    void setContentSize(CGSize size);
    // The handle's frame in the superview, widened across its strip by the strip's border.
    CGRect anchorFrame() const { return m_anchorFrame; }
    void setAnchorFrame(CGRect frame);
    // Where the control may be seen, in the superview.
    CGRect maskFrame() const { return m_maskFrame; }
    void setMaskFrame(CGRect frame) { m_maskFrame = frame; }

    // Recomputes the frame from the anchor and the content size.
    void reloadView();
    // The visible part of the control, in its own coordinates.
    CGRect curRealClipRect() const;

    void setHidden(bool hidden) override;
    void didMoveToSuperview() override;
    void drawRect(CGRect rect) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    // The event view follows every frame change, whoever makes it.
    void frameDidChange();
    void endDrag();
    // The tab (handle part) of the control in its own coordinates.
    CGRect tabRect() const;

    std::shared_ptr<CFormResizeEventView> m_eventView;
    bool m_resizeing = false;
    CGPoint m_prevPoint;
    bool m_isReverse = false;
    std::weak_ptr<CFormResizeCtrlViewDelegate> m_delegate;
    int m_type = TypeRow;
    CGSize m_contentSize;
    CGRect m_anchorFrame;
    CGRect m_maskFrame;
};
