#pragma once
// A full-screen doodle board laid over a photo: a canvas where the user draws with a
// finger, a cancel and a save button at the top, a colour and width selector at the bottom
// left and a pen or eraser selector at the bottom right. The owner is told of cancel and
// save; on save it reads the canvas's image (drawingView()->m_image()) and removes the
// board itself, after hiding the buttons.
//
// The controls slide in from the sides once the board is built; the first time a board is
// shown its coach marks explain them.

#include <functional>
#include <memory>
#include <string>

#include "CCircleButton.h"
#include "CDrawingView.h"
#include "CExtendColorSelector.h"
#include "CExtendItemSelector.h"

class CDrawingBoardView;

class CDrawingBoardViewDelegate {
public:
    virtual ~CDrawingBoardViewDelegate() = default;
    // The user cancelled.
    virtual void drawingBoardViewCancelEdit(CDrawingBoardView& board) = 0;
    // The user saved: the canvas's image is the drawing (nil when nothing was drawn).
    virtual void drawingBoardViewFinishedEdit(CDrawingBoardView& board) = 0;
};

class CDrawingBoardView : public UIView, public CDrawingViewDelegate {
public:
    static constexpr const char* kGuideKey = "DrawingView";
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kButtonSize = 32;
    static constexpr CGFloat kMargin = 15;
    static constexpr float kEraserWidth = 30;

    explicit CDrawingBoardView(CGRect frame = CGRect{});
    // Builds the controls and slides them in; needs the board to be owned by a shared_ptr.
    static std::shared_ptr<CDrawingBoardView> initWithFrame(CGRect frame);

    std::string className() const override { return "CDrawingBoardView"; }

    const std::shared_ptr<CCircleButton>& cancelBtn() const { return m_cancelBtn; }
    const std::shared_ptr<CCircleButton>& saveBtn() const { return m_saveBtn; }
    const std::shared_ptr<CExtendItemSelector>& toolSelector() const { return m_toolSelector; }
    const std::shared_ptr<CExtendColorSelector>& colorSelector() const { return m_colorSelector; }
    const std::shared_ptr<CDrawingView>& drawingView() const { return m_drawingView; }
    std::weak_ptr<CDrawingBoardViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CDrawingBoardViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    CGRect drawingFrame() const { return m_drawingFrame; }
    // Stores the frame and places the canvas there.
    void setDrawingFrame(CGRect frame);

    // Slide the four controls in or out (0.25 s when animated, else at once); the block
    // hears whether the animation finished.
    void showButtonsAnimated(bool animated, std::function<void(bool)> complete);
    void hideButtonsAnimated(bool animated, std::function<void(bool)> complete);

    void cancelEdit();
    void saveEdit();
    void colorSelectorValueChange();
    void toolSelectorValueChange();
    void colorSelectorClicked();
    void toolSelectorClicked();

    // NO (closing both selectors) while either selector is open.
    bool drawingViewShouldBeginDrawing(CDrawingView& view) override;

private:
    void build();
    void showGuideOnce();
    void closeSelectors();

    std::shared_ptr<CCircleButton> m_cancelBtn;
    std::shared_ptr<CCircleButton> m_saveBtn;
    std::shared_ptr<CExtendItemSelector> m_toolSelector;
    std::shared_ptr<CExtendColorSelector> m_colorSelector;
    std::shared_ptr<CDrawingView> m_drawingView;
    std::weak_ptr<CDrawingBoardViewDelegate> m_delegate;
    CGRect m_drawingFrame{};
};
