#pragma once
// A row of equal segments in a bordered, rounded box. The segment under the finger shows
// touched, the selected one filled; separators are drawn between unselected neighbours.
// Lifting the finger selects the segment under it and sends value-changed. A momentary
// control reports every touch as a selection without keeping one.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CSegmentedControlItem.h"
#include "UIControl.h"
#include "UIFont.h"
#include "UIImage.h"

class CSegmentedControl : public UIControl {
public:
    static constexpr uint32_t kDefaultRenderColor = CSegmentedControlItem::kDefaultRenderColor;
    static constexpr CGFloat kFontSize = 14;
    static constexpr CGFloat kDefaultHeight = 30;
    static constexpr CGFloat kInitialSegmentWidth = 40;
    // Room added to the widest title for each segment.
    static constexpr CGFloat kTitlePadding = 20;
    static constexpr double kAnimationDuration = 0.15;

    // No segments: border 1 and corner radius 3 in the render colour 0x2083C3, nothing
    // selected or touched.
    explicit CSegmentedControl(CGRect frame = CGRect{});
    // One text segment a title, each as wide as the widest title in the 14-point system
    // font plus 20, 30 high, at the origin.
    explicit CSegmentedControl(const std::vector<std::string>& titles);
    // One image segment an image, 40 wide each and 30 high, at the origin; the segments
    // share the control's width whatever it becomes.
    explicit CSegmentedControl(const std::vector<std::shared_ptr<UIImage>>& images);

    std::string className() const override { return "CSegmentedControl"; }

    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    // The border's colour too. None restores the default colour.
    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    void setRenderColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& selectedColor() const { return m_selectedColor; }
    void setSelectedColor(std::shared_ptr<UIColor> color);
    CGFloat boarderSize() const { return m_boarderSize; }
    void setBoarderSize(CGFloat size);
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius);
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    // Applied to every segment; none keeps the current font.
    virtual void setFont(std::shared_ptr<UIFont> font);

    int selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    // The same as the animated form without animation. Sends value-changed when the index
    // changes, and always for a momentary control. An index outside −1 … count − 1
    // changes nothing and sends nothing.
    void setSelectedSegmentIndex(int index);
    void setSelectedSegmentIndex(int index, bool animated);
    int touchedSegmentIndex() const { return m_touchedSegmentIndex; }
    // Shows the segment under the finger (−1: none); the selected one keeps its look.
    void setTouchedSegmentIndex(int index);

    // The width every segment shares (that of the first, as last laid out); 0 without any.
    CGFloat segmentW() const;
    unsigned numberOfSegments() const { return static_cast<unsigned>(m_items.size()); }
    const std::vector<std::shared_ptr<CSegmentedControlItem>>& items() const { return m_items; }

    // The segment under a point of the control's space, kept to 0 … count − 1 (left of the
    // control: 0, right of it: the last); −1 without segments or while they have no width.
    int tpuchPointToIndex(CGPoint point) const;

    // The separator lines drawRect strokes, each from its first point to its second.
    virtual std::vector<std::pair<CGPoint, CGPoint>> separatorLines() const;
    // The width those lines are stroked with.
    virtual CGFloat separatorLineWidth() const { return m_boarderSize; }
    void drawRect(CGRect rect) override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    // Adds the item as a segment (a subview placed by constraints the caller adds).
    void appendItem(std::shared_ptr<CSegmentedControlItem> item);

private:
    void applyBorder();
    // The index under the touch the event's set starts with; −1 without one.
    int indexOfTouches(const UITouchSet& touches);
    void flashItem(const std::shared_ptr<CSegmentedControlItem>& item, bool animated);

    bool m_momentary = false;
    std::shared_ptr<UIColor> m_renderColor;
    std::shared_ptr<UIColor> m_selectedColor;
    CGFloat m_boarderSize = 1;
    CGFloat m_cornerRadius = 3;
    std::shared_ptr<UIFont> m_font;
    int m_selectedSegmentIndex = -1;
    int m_touchedSegmentIndex = -1;
    std::vector<std::shared_ptr<CSegmentedControlItem>> m_items;
};
