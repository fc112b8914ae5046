/*
 * Keeps a collapsed base button plus one button per colour and per width, all siblings of this
 * control in its superview rather than its subviews. didMoveToSuperview puts only the base button
 * there. extend inserts the other buttons beneath it and animates them out into a column above and
 * a row to the right; shrink animates them back, fades them and removes them when the animation
 * ends. Taps reach colorBtnClicked and sizeBtnClicked, which find the tapped button's index by
 * identity, update the base button and send value-changed. The current indexes are kept when the
 * lists are replaced.
 */
#include "CExtendColorSelector.h"

#include <algorithm>

CExtendColorSelector::CExtendColorSelector(CGRect frame) : UIControl(frame) {
    // The frame is in the superview's coordinates, since the button becomes a sibling; only the
    // selector's origin is used, not its size.
    m_baseBtn = std::make_shared<CCircleColorButton>(
        CGRectMake(frame.origin.x, frame.origin.y, kButtonSize, kButtonSize));
    m_baseBtn->addTarget(this,
                         {"baseBtnClicked", [this](UIControl&, UIEvent*) { baseBtnClicked(); }},
                         UIControlEventTouchUpInside);
}

CExtendColorSelector::~CExtendColorSelector() {
    // The buttons live in the superview and call back here: they leave with the selector.
    auto drop = [this](const std::shared_ptr<CCircleColorButton>& button) {
        button->removeTarget(this, {}, UIControlEventAllEvents);
        button->removeFromSuperview();
    };
    drop(m_baseBtn);
    for (const auto& button : m_arColorBtns) drop(button);
    for (const auto& button : m_arWidthBtns) drop(button);
}

std::shared_ptr<CCircleColorButton> CExtendColorSelector::makeButton(const char* action) {
    // New buttons start on the base button's frame, so extend animates them out from it.
    auto button = std::make_shared<CCircleColorButton>(m_baseBtn->frame());
    // The action name picks the handler the lambda calls; any name other than colorBtnClicked:
    // leads to sizeBtnClicked.
    const bool isColor = std::string(action) == "colorBtnClicked:";
    button->addTarget(this,
                      {action,
                       [this, isColor](UIControl& sender, UIEvent*) {
                           if (isColor)
                               colorBtnClicked(sender);
                           else
                               sizeBtnClicked(sender);
                       }},
                      UIControlEventTouchUpInside);
    return button;
}

void CExtendColorSelector::setArColors(std::vector<std::shared_ptr<UIColor>> colors) {
    m_arColors = std::move(colors);
    // Old buttons are detached from this selector and the superview before the list is replaced.
    for (const auto& button : m_arColorBtns) {
        button->removeTarget(this, {}, UIControlEventAllEvents);
        button->removeFromSuperview();
    }
    std::vector<std::shared_ptr<CCircleColorButton>> buttons;
    for (const auto& color : m_arColors) {
        auto button = makeButton("colorBtnClicked:");
        // Not added to the superview here; extend inserts them the next time it opens.
        button->setColor(color, false);
        buttons.push_back(button);
    }
    m_arColorBtns = std::move(buttons);
    // Re-applies the current index to the new list; an index past the end leaves the base button's
    // colour as it was.
    setCurColorIndex(m_curColorIndex, false);
}

void CExtendColorSelector::setArWidths(std::vector<float> widths) {
    m_arWidths = std::move(widths);
    for (const auto& button : m_arWidthBtns) {
        button->removeTarget(this, {}, UIControlEventAllEvents);
        button->removeFromSuperview();
    }
    std::vector<std::shared_ptr<CCircleColorButton>> buttons;
    for (float width : m_arWidths) {
        auto button = makeButton("sizeBtnClicked:");
        // The dot's radius is half the width: width 8 gives radius 4. Alpha 0 lets extend fade the
        // button in.
        button->setRadius(width / 2, false);
        button->setAlpha(0);
        // Width buttons show their dot in the current colour; with no colours yet they keep the
        // button's default.
        if (auto color = curColor()) button->setColor(color, false);
        buttons.push_back(button);
    }
    m_arWidthBtns = std::move(buttons);
    setCurWidthIndex(m_curWidthIndex, false);
}

void CExtendColorSelector::setCurColorIndex(unsigned index, bool animated) {
    m_curColorIndex = index;
    // The index is stored even when out of range; curColor then gives null and every button keeps
    // its colour.
    auto color = curColor();
    if (!color) return;
    m_baseBtn->setColor(color, animated);
    for (const auto& button : m_arWidthBtns) button->setColor(color, animated);
}

void CExtendColorSelector::setCurWidthIndex(unsigned index, bool animated) {
    m_curWidthIndex = index;
    // As with colours, an out-of-range index is stored but changes nothing on screen.
    if (index < m_arWidths.size()) m_baseBtn->setRadius(m_arWidths[index] / 2, animated);
}

std::shared_ptr<UIColor> CExtendColorSelector::curColor() const {
    // With three colours, index 3 gives null.
    return m_curColorIndex < m_arColors.size() ? m_arColors[m_curColorIndex] : nullptr;
}

float CExtendColorSelector::curWidth() const {
    return m_curWidthIndex < m_arWidths.size() ? m_arWidths[m_curWidthIndex] : 0.0f;
}

void CExtendColorSelector::extend() {
    if (m_bIsExtend) return;
    m_bIsExtend = true;
    UIView* parent = superview();
    const CGRect base = m_baseBtn->frame();
    // With one button or none there is nothing to choose, so that list stays closed. The copy is
    // what the animation block captures.
    auto colors = m_arColorBtns.size() > 1 ? m_arColorBtns : decltype(m_arColorBtns){};
    auto widths = m_arWidthBtns.size() > 1 ? m_arWidthBtns : decltype(m_arWidthBtns){};
    // Out from under the base button.
    if (parent) {
        // Inserted below the base so they come out from under it.
        for (const auto& button : colors) parent->insertSubviewBelow(button, m_baseBtn.get());
        for (const auto& button : widths) parent->insertSubviewBelow(button, m_baseBtn.get());
    }
    UIView::animateWithDuration(kAnimationDuration, [colors, widths, base] {
        for (size_t i = 0; i < colors.size(); ++i) {
            // Button i goes kPitch × (i + 1) up: with the base at y 100, the first at 58 and the
            // second at 16, each 32 high with 10 between.
            colors[i]->setFrame(CGRectMake(base.origin.x, base.origin.y - kPitch * (i + 1),
                                           kButtonSize, kButtonSize));
            colors[i]->setAlpha(1);
        }
        for (size_t i = 0; i < widths.size(); ++i) {
            // Button i goes kPitch × (i + 1) to the right: with the base at x 100, the first at
            // 142 and the second at 184.
            widths[i]->setFrame(CGRectMake(base.origin.x + kPitch * (i + 1), base.origin.y,
                                           kButtonSize, kButtonSize));
            widths[i]->setAlpha(1);
        }
    });
}

void CExtendColorSelector::shrink() {
    if (!m_bIsExtend) return;
    m_bIsExtend = false;
    const CGRect base = m_baseBtn->frame();
    auto colors = m_arColorBtns.size() > 1 ? m_arColorBtns : decltype(m_arColorBtns){};
    auto widths = m_arWidthBtns.size() > 1 ? m_arWidthBtns : decltype(m_arWidthBtns){};
    // Weak, so the pending completion does not keep the selector alive; if it is gone by then, the
    // completion does nothing.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    UIView::animateWithDuration(
        kAnimationDuration,
        [colors, widths, base] {
            for (const auto& button : colors) {
                // Back onto the base frame and transparent, so the next extend starts from there.
                button->setFrame(base);
                button->setAlpha(0);
            }
            for (const auto& button : widths) {
                button->setFrame(base);
                button->setAlpha(0);
            }
        },
        [weakSelf](bool) {
            auto self = std::static_pointer_cast<CExtendColorSelector>(weakSelf.lock());
            // Opened again before the end: the buttons stay.
            if (!self || self->m_bIsExtend) return;
            for (const auto& button : self->m_arColorBtns) button->removeFromSuperview();
            for (const auto& button : self->m_arWidthBtns) button->removeFromSuperview();
        });
}

void CExtendColorSelector::setFrame(CGRect frame) {
    // The old origin is read before UIControl::setFrame changes it. A move from (0, 0) to (20, -5)
    // shifts every button by 20 and -5, so an open selector moves with its buttons still open.
    const CGPoint old = this->frame().origin;
    UIControl::setFrame(frame);
    const CGFloat dx = frame.origin.x - old.x, dy = frame.origin.y - old.y;
    auto move = [dx, dy](const std::shared_ptr<CCircleColorButton>& button) {
        button->setFrame(CGRectOffset(button->frame(), dx, dy));
    };
    move(m_baseBtn);
    for (const auto& button : m_arColorBtns) move(button);
    for (const auto& button : m_arWidthBtns) move(button);
}

void CExtendColorSelector::setAlpha(double alpha) {
    UIControl::setAlpha(alpha);
    // Only the base button follows; the other buttons keep the alpha that extend and shrink
    // animate.
    m_baseBtn->setAlpha(alpha);
}

void CExtendColorSelector::setHidden(bool hidden) {
    UIControl::setHidden(hidden);
    if (m_baseBtn) m_baseBtn->setHidden(hidden);
}

void CExtendColorSelector::didMoveToSuperview() {
    UIControl::didMoveToSuperview();
    // The base button follows the selector into and out of a superview; the others are there only
    // while open.
    if (UIView* parent = superview())
        parent->addSubview(m_baseBtn);
    else
        m_baseBtn->removeFromSuperview();
}

void CExtendColorSelector::baseBtnClicked() {
    sendActionsForControlEvents(UIControlEventTouchUpInside);
    if (m_bIsExtend)
        shrink();
    else
        extend();
}

void CExtendColorSelector::colorBtnClicked(UIControl& sender) {
    auto it = std::find_if(m_arColorBtns.begin(), m_arColorBtns.end(),
                           [&](const auto& button) { return button.get() == &sender; });
    if (it != m_arColorBtns.end()) {
        const auto index = static_cast<unsigned>(it - m_arColorBtns.begin());
        // Tapping the current colour only closes, with no value-changed.
        if (index != m_curColorIndex) {
            setCurColorIndex(index, true);
            sendActionsForControlEvents(UIControlEventValueChanged);
        }
    }
    // Closes whether or not the choice changed.
    shrink();
}

void CExtendColorSelector::sizeBtnClicked(UIControl& sender) {
    auto it = std::find_if(m_arWidthBtns.begin(), m_arWidthBtns.end(),
                           [&](const auto& button) { return button.get() == &sender; });
    if (it != m_arWidthBtns.end()) {
        const auto index = static_cast<unsigned>(it - m_arWidthBtns.begin());
        if (index != m_curWidthIndex) {
            setCurWidthIndex(index, true);
            sendActionsForControlEvents(UIControlEventValueChanged);
        }
    }
    shrink();
}
