#pragma once
// The one choice control: a check box, a radio button or a pair of images, with an
// optional title beside it. A touch that ends inside toggles the selection and sends
// value-changed; a group may take the rule over (changeSelectedStateWhenTouchUpInside NO)
// and listen to touch-up-inside instead.

#include <memory>
#include <optional>
#include <string>

#include "CSelectorSignView.h"
#include "UIControl.h"
#include "UIFont.h"
#include "UILabel.h"

// Where sign and title sit in the control.
enum : unsigned {
    SelectorAlignLeft = 0,
    SelectorAlignCenter = 1,
    SelectorAlignRight = 2,
    // The free width is shared out as the margins and the gap.
    SelectorAlignSpread = 3,
};

// Which comes first: the sign (0) or, for any other value, the title.
enum : unsigned {
    SelectorDirectionSignFirst = 0,
    SelectorDirectionTitleFirst = 1,
};

class CSelector : public UIControl {
public:
    static constexpr CGFloat kTitleFontSize = 14;
    static constexpr CGFloat kGap = 10;
    // A check box is a little smaller than a line of its title; a radio as high.
    static constexpr CGFloat kCheckBoxLineShare = 0.95;

    // A check box without a title.
    explicit CSelector(CGRect frame = CGRect{});
    // A sign of the type (check box 0, radio 1) and, unless none, the title.
    CSelector(CGRect frame, std::optional<std::string> title, unsigned type);
    // The image sign at the head image's size, with the title unless none.
    CSelector(CGRect frame, std::optional<std::string> title, std::shared_ptr<UIImage> headImage,
              std::shared_ptr<UIImage> highlightedImage);

    std::string className() const override { return "CSelector"; }

    unsigned selectorSignType() const { return m_selectorSignType; }
    const std::shared_ptr<CSelectorSignView>& signView() const { return m_signView; }
    // None when the selector was made without a title.
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }

    bool changeSelectedStateWhenTouchUpInside() const {
        return m_changeSelectedStateWhenTouchUpInside;
    }
    void setChangeSelectedStateWhenTouchUpInside(bool change) {
        m_changeSelectedStateWhenTouchUpInside = change;
    }
    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    unsigned align() const { return m_align; }
    void setAlign(unsigned align);
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction);
    const std::shared_ptr<UIColor>& renderColor() const { return m_signView->renderColor(); }
    void setRenderColor(std::shared_ptr<UIColor> color);
    // The side of the sign; 0 sizes it by the title's line, or by the control without one.
    float signViewWidth() const { return m_signViewWidth; }
    void setSignViewWidth(float width);
    // None keeps the current font.
    void setTitleLabelFont(std::shared_ptr<UIFont> font);

    // The sign's size: the image sign's own, else a square (see signViewWidth).
    CGSize calculateSignSize() const;
    // Sign, gap and title on one line.
    CGSize fitSize() const;

    // Nothing happens when the state is already the value; the plain forms do not animate.
    // None of them sends an event.
    void setSelected(bool selected) override { setSelected(selected, false); }
    void setSelected(bool selected, bool animated);
    void setHighlighted(bool highlighted) override;
    void setHighlighted(bool highlighted, bool animated);
    void setEnabled(bool enabled) override { setEnabled(enabled, false); }
    void setEnabled(bool enabled, bool animated);

    void layoutSubviews() override;

    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void setupWithFrame(const std::optional<std::string>& title, std::shared_ptr<UIImage> headImage,
                        std::shared_ptr<UIImage> highlightedImage, unsigned type);
    // The title's size on one line in its font; zero without a title.
    CGSize titleTextSize() const;
    bool touchInBounds(const UITouch* touch) const;

    unsigned m_selectorSignType = SelectorSignTypeCheckBox;
    std::shared_ptr<CSelectorSignView> m_signView;
    std::shared_ptr<UILabel> m_titleLabel;
    bool m_changeSelectedStateWhenTouchUpInside = true;
    std::string m_szTag;
    unsigned m_align = SelectorAlignLeft;
    unsigned m_direction = SelectorDirectionSignFirst;
    float m_signViewWidth = 0;
    // While the base control handles a touch: its own plain highlight changes are left to
    // the tracking steps, which animate them.
    bool m_inBaseTouchHandling = false;
};
