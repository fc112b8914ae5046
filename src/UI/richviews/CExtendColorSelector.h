#pragma once
// A selector of pen colour and pen width that opens out of one round button: a column of
// colour buttons above it and a row of width buttons to its right.
//
// The selector itself is an invisible anchor: the buttons the user sees are siblings of it
// in its superview, so that the open selector can spread beyond its own frame. Its frame
// fixes where the collapsed button sits; moving the selector moves every button with it.
//
// Control events: touch-up-inside when the user taps the collapsed button (sent before it
// opens or closes), value-changed when a different colour or width is chosen.

#include <memory>
#include <string>
#include <vector>

#include "CCircleColorButton.h"
#include "UIControl.h"

class CExtendColorSelector : public UIControl {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kButtonSize = 32;
    // From one open button to the next.
    static constexpr CGFloat kPitch = 42;

    // The collapsed button (32 × 32 at the selector's origin); closed.
    explicit CExtendColorSelector(CGRect frame = CGRect{});
    ~CExtendColorSelector() override;

    std::string className() const override { return "CExtendColorSelector"; }

    bool bIsExtend() const { return m_bIsExtend; }
    unsigned curColorIndex() const { return m_curColorIndex; }
    unsigned curWidthIndex() const { return m_curWidthIndex; }
    const std::vector<std::shared_ptr<UIColor>>& arColors() const { return m_arColors; }
    const std::vector<float>& arWidths() const { return m_arWidths; }
    UIView* anchorView() const { return m_anchorView; }
    void setAnchorView(UIView* view) { m_anchorView = view; }
    const std::vector<std::shared_ptr<CCircleColorButton>>& arColorBtns() const {
        return m_arColorBtns;
    }
    const std::vector<std::shared_ptr<CCircleColorButton>>& arWidthBtns() const {
        return m_arWidthBtns;
    }
    const std::shared_ptr<CCircleColorButton>& baseBtn() const { return m_baseBtn; }

    // Builds one button per colour (or width) and shows the current one on the base button.
    void setArColors(std::vector<std::shared_ptr<UIColor>> colors);
    void setArWidths(std::vector<float> widths);
    // The base button and every width button show the colour at the index (the caller keeps
    // it within the list).
    void setCurColorIndex(unsigned index, bool animated);
    void setCurColorIndex(unsigned index) { setCurColorIndex(index, false); }
    // The base button's dot takes half the width at the index.
    void setCurWidthIndex(unsigned index, bool animated);
    void setCurWidthIndex(unsigned index) { setCurWidthIndex(index, false); }
    // None (0) when the index is past the end of its list.
    std::shared_ptr<UIColor> curColor() const;
    float curWidth() const;

    // Opens and closes in 0.25 s; nothing when already so.
    void extend();
    void shrink();

    // Moves every button by the change of the origin. setFrame and setAlpha hide UIView's,
    // which are not virtual: callers must hold a CExtendColorSelector pointer, or the
    // buttons that live beside the selector are left behind.
    void setFrame(CGRect frame);
    void setAlpha(double alpha);
    void setHidden(bool hidden) override;
    void didMoveToSuperview() override;

    // The buttons' actions (touch-up-inside).
    void baseBtnClicked();
    void colorBtnClicked(UIControl& sender);
    void sizeBtnClicked(UIControl& sender);

private:
    std::shared_ptr<CCircleColorButton> makeButton(const char* action);

    bool m_bIsExtend = false;
    unsigned m_curColorIndex = 0;
    unsigned m_curWidthIndex = 0;
    std::vector<std::shared_ptr<UIColor>> m_arColors;
    std::vector<float> m_arWidths;
    UIView* m_anchorView = nullptr;
    std::vector<std::shared_ptr<CCircleColorButton>> m_arColorBtns;
    std::vector<std::shared_ptr<CCircleColorButton>> m_arWidthBtns;
    std::shared_ptr<CCircleColorButton> m_baseBtn;
};
