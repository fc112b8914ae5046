/*
 * Runs the doodle board. build makes a full-bounds canvas with the board as its delegate, places
 * two buttons and two selectors just outside the left and right edges, then slides them in and
 * shows the coach marks once the slide ends. Target lambdas send touches to cancelEdit and
 * saveEdit, and selector events to the ValueChange and Clicked handlers. Those handlers copy the
 * chosen colour and width to the canvas, switch it between pen and eraser, and keep at most one
 * selector open. Before each stroke the canvas asks drawingViewShouldBeginDrawing, so a touch
 * while a selector is open only closes it.
 */
#include "CDrawingBoardView.h"

#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "UIColorExtend.h"

namespace {
// Moves the view along x, its size kept.
void boardSetLeft(UIView& view, CGFloat left) {
    CGRect f = view.frame();
    f.origin.x = left;
    view.setFrame(f);
}
}  // namespace

CDrawingBoardView::CDrawingBoardView(CGRect frame) : UIView(frame) {
    // Declares ShouldBeginDrawing as the delegate operation this board answers.
    CDrawingViewDelegate::setResponds({CDrawingViewDelegateOp::ShouldBeginDrawing});
}

std::shared_ptr<CDrawingBoardView> CDrawingBoardView::initWithFrame(CGRect frame) {
    auto board = std::make_shared<CDrawingBoardView>(frame);
    // build runs after construction because shared_from_this, which it needs for the canvas
    // delegate, only works once a shared_ptr owns the object.
    board->build();
    return board;
}

void CDrawingBoardView::build() {
    const CGFloat W = bounds().size.width, H = bounds().size.height;
    m_drawingView = std::make_shared<CDrawingView>(bounds());
    m_drawingView->setDelegate(std::static_pointer_cast<CDrawingBoardView>(shared_from_this()));
    addSubview(m_drawingView);

    // The cancel button starts at x = −32, fully off the left edge, and save starts at x = W, off
    // the right edge; showButtonsAnimated slides them in.
    m_cancelBtn = CCircleButton::initWithFrame(
        CGRectMake(-kButtonSize, kMargin, kButtonSize, kButtonSize),
        UIImage::imageNamed("pb_backarrow_normal"), UIImage::imageNamed("pb_backarrow_selected"));
    m_cancelBtn->addTarget(this, {"cancelEdit", [this](UIControl&, UIEvent*) { cancelEdit(); }},
                           UIControlEventTouchUpInside);
    addSubview(m_cancelBtn);
    m_saveBtn = CCircleButton::initWithFrame(CGRectMake(W, kMargin, kButtonSize, kButtonSize),
                                             UIImage::imageNamed("pb_save_normal"),
                                             UIImage::imageNamed("pb_save_selected"));
    m_saveBtn->addTarget(this, {"saveEdit", [this](UIControl&, UIEvent*) { saveEdit(); }},
                         UIControlEventTouchUpInside);
    addSubview(m_saveBtn);

    m_colorSelector = std::make_shared<CExtendColorSelector>(
        CGRectMake(-kButtonSize, H - kButtonSize - kMargin, kButtonSize, kButtonSize));
    std::vector<std::shared_ptr<UIColor>> colors;
    // Eight colours, in the order the selector's colour indices refer to.
    for (uint32_t hex :
         {0xE74C3Cu, 0xE67E22u, 0xF1C40Fu, 0x2ECC71u, 0x3498DBu, 0x9B59B6u, 0x2C3E50u, 0xFFFFFFu})
        colors.push_back(UIColorExtend::colorWithHex(hex));
    m_colorSelector->setArColors(std::move(colors));
    // Widths are picked by index, so index 1 selects the second entry, 5.
    m_colorSelector->setArWidths({3, 5, 10, 15});
    m_colorSelector->setCurWidthIndex(1);
    m_colorSelector->setCurColorIndex(4);
    m_colorSelector->addTarget(
        this,
        {"colorSelectorValueChange:", [this](UIControl&, UIEvent*) { colorSelectorValueChange(); }},
        UIControlEventValueChanged);
    m_colorSelector->addTarget(
        this, {"colorSelectorClicked:", [this](UIControl&, UIEvent*) { colorSelectorClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(m_colorSelector);

    m_toolSelector = std::make_shared<CExtendItemSelector>(
        CGRectMake(W, H - kButtonSize - kMargin, kButtonSize, kButtonSize),
        CExtendItemSelector::Images{UIImage::imageNamed("pb_pen_normal"),
                                    UIImage::imageNamed("pb_erase_normal")},
        CExtendItemSelector::Images{UIImage::imageNamed("pb_pen_selected"),
                                    UIImage::imageNamed("pb_erase_selected")},
        std::vector<std::string>{"画笔", "橡皮擦"});
    // Controls how the item selector extends.
    m_toolSelector->setExtendDir(1);
    m_toolSelector->addTarget(
        this,
        {"toolSelectorValueChange:", [this](UIControl&, UIEvent*) { toolSelectorValueChange(); }},
        UIControlEventValueChanged);
    m_toolSelector->addTarget(
        this, {"toolSelectorClicked:", [this](UIControl&, UIEvent*) { toolSelectorClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(m_toolSelector);
    // Index 0 is the pen, the first of the two items.
    m_toolSelector->setCurSelectedIndex(0);

    setDrawingFrame(bounds());
    // The canvas starts with the colour selector's current colour and width.
    m_drawingView->setM_toolColor(m_colorSelector->curColor());
    m_drawingView->setM_toolWidth(m_colorSelector->curWidth());

    // The completion holds only a weak pointer, so a board released during the slide shows no
    // guide.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    showButtonsAnimated(true, [weakSelf](bool) {
        if (auto self = std::static_pointer_cast<CDrawingBoardView>(weakSelf.lock()))
            self->showGuideOnce();
    });
}

void CDrawingBoardView::showGuideOnce() {
    // Any non-zero status means the guide was shown; setting it to 1 below makes every later board
    // with this key skip it.
    if (CUserGuideManager::userGuideStatusForKey(kGuideKey) != 0) return;
    // Runs after the slide, so each circle's frame is the control's on-screen position.
    std::vector<std::shared_ptr<CUserGuideUnit>> units{
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_cancelBtn->frame(),
                                     "点击这里返回，取消您的涂鸦", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_saveBtn->frame(),
                                     "点击这里保存您的涂鸦", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_colorSelector->frame(),
                                     "点击此处可以选择画笔颜色和尺寸", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_toolSelector->frame(),
                                     "点击此处可以选择画笔或者橡皮擦", nullptr)};
    CUserGuideView::userGuideViewWithUnits(units, {})->show();
    CUserGuideManager::setUserGuideStatus(1, kGuideKey);
}

void CDrawingBoardView::setDrawingFrame(CGRect frame) {
    m_drawingFrame = frame;
    if (m_drawingView) m_drawingView->setFrame(frame);
}

void CDrawingBoardView::showButtonsAnimated(bool animated, std::function<void(bool)> complete) {
    const CGFloat W = bounds().size.width;
    // The block captures copies of the control pointers, not this, and skips any control not yet
    // made.
    auto cancel = m_cancelBtn;
    auto save = m_saveBtn;
    auto color = m_colorSelector;
    auto tool = m_toolSelector;
    // When not animated, a zero duration moves the controls at once, and the completion still
    // runs.
    UIView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [=] {
            if (cancel) boardSetLeft(*cancel, kMargin);
            // Right-side controls end one margin from the right edge: with W 320, 320 − 15 − 32 =
            // 273.
            if (save) boardSetLeft(*save, W - kMargin - save->frame().size.width);
            if (color) {
                CGRect f = color->frame();
                f.origin.x = kMargin;
                color->setFrame(f);
            }
            if (tool) {
                CGRect f = tool->frame();
                f.origin.x = W - kMargin - f.size.width;
                tool->setFrame(f);
            }
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CDrawingBoardView::hideButtonsAnimated(bool animated, std::function<void(bool)> complete) {
    const CGFloat W = bounds().size.width;
    auto cancel = m_cancelBtn;
    auto save = m_saveBtn;
    auto color = m_colorSelector;
    auto tool = m_toolSelector;
    UIView::animateWithDuration(
        animated ? kAnimationDuration : 0,
        [=] {
            // Each control moves to just beyond its own edge, fully off screen.
            if (cancel) boardSetLeft(*cancel, -cancel->frame().size.width);
            if (save) boardSetLeft(*save, W);
            if (color) {
                CGRect f = color->frame();
                f.origin.x = -f.size.width;
                color->setFrame(f);
            }
            if (tool) {
                CGRect f = tool->frame();
                f.origin.x = W;
                tool->setFrame(f);
            }
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CDrawingBoardView::closeSelectors() {
    if (m_colorSelector) m_colorSelector->shrink();
    if (m_toolSelector) m_toolSelector->shrink();
}

// The canvas fades out, but the board stays; the delegate is told at once, not after the fade.
void CDrawingBoardView::cancelEdit() {
    closeSelectors();
    auto canvas = m_drawingView;
    UIView::animateWithDuration(kAnimationDuration, [canvas] {
        if (canvas) canvas->setAlpha(0);
    });
    if (auto delegate = m_delegate.lock()) delegate->drawingBoardViewCancelEdit(*this);
}

void CDrawingBoardView::saveEdit() {
    closeSelectors();
    // The delegate reads the drawing from the canvas and removes the board.
    if (auto delegate = m_delegate.lock()) delegate->drawingBoardViewFinishedEdit(*this);
}

void CDrawingBoardView::colorSelectorValueChange() {
    // Both colour and width are copied, since one selector sets both.
    m_drawingView->setM_toolColor(m_colorSelector->curColor());
    m_drawingView->setM_toolWidth(m_colorSelector->curWidth());
}

void CDrawingBoardView::toolSelectorValueChange() {
    auto color = m_colorSelector;
    // Index 1 is the eraser: a clear colour, width 30 and the eraser flag, with the colour
    // selector faded out and then hidden.
    if (m_toolSelector->curSelectedIndex() == 1) {
        m_drawingView->setM_toolColor(UIColor::clearColor());
        m_drawingView->setM_toolWidth(kEraserWidth);
        m_drawingView->setM_bEraser(true);
        // A weak pointer lets the completion skip a selector that is already gone.
        std::weak_ptr<Object> weakColor = color;
        UIView::animateWithDuration(
            kAnimationDuration, [color] { color->setAlpha(0); },
            [weakColor](bool) {
                auto selector = std::static_pointer_cast<CExtendColorSelector>(weakColor.lock());
                // Chosen the pen again before the fade ended: the selector stays.
                if (selector && selector->alpha() == 0) selector->setHidden(true);
            });
    } else {
        m_drawingView->setM_toolColor(m_colorSelector->curColor());
        m_drawingView->setM_toolWidth(m_colorSelector->curWidth());
        m_drawingView->setM_bEraser(false);
        // The selector is unhidden before fading in, because a hidden view would not show the
        // fade.
        color->setHidden(false);
        UIView::animateWithDuration(kAnimationDuration, [color] { color->setAlpha(1); });
    }
}

void CDrawingBoardView::colorSelectorClicked() {
    // Opening one selector closes the other, so at most one stays open.
    m_toolSelector->shrink();
}

void CDrawingBoardView::toolSelectorClicked() {
    m_colorSelector->shrink();
}

bool CDrawingBoardView::drawingViewShouldBeginDrawing(CDrawingView&) {
    // A touch while either selector is open closes both and draws nothing.
    if (m_colorSelector->bIsExtend() || m_toolSelector->bIsExtend()) {
        closeSelectors();
        return false;
    }
    return true;
}
