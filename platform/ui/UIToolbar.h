#pragma once
// A toolbar: a row of bar button items, 44 points high.
//
// Items are laid out from the left edge (12 points in) with 10 points between them: a
// custom view keeps its width, a fixed space takes its width, a titled or system item its
// width or that of its title (at least 30 points), and flexible spaces share what is left
// equally. Titled and system items show as buttons whose taps run the item's action;
// custom views are put into the toolbar as they are.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "UIBarButtonItem.h"
#include "UIView.h"

class UIButton;
class UIImage;
class UIImageView;

enum class UIToolbarPosition { Any = 0, Bottom = 1, Top = 2 };
enum class UIBarMetrics { Default = 0, LandscapePhone = 1 };

class UIToolbar : public UIView {
public:
    static constexpr CGFloat kHeight = 44;
    static constexpr CGFloat kEdgeMargin = 12;
    static constexpr CGFloat kItemSpacing = 10;
    static constexpr CGFloat kMinimumItemWidth = 30;

    explicit UIToolbar(CGRect frame = CGRect{});
    ~UIToolbar() override;

    std::string className() const override { return "UIToolbar"; }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    // None when none was set for the position and metrics (Any serves every position).
    std::shared_ptr<UIImage> backgroundImage(UIToolbarPosition position,
                                             UIBarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIToolbarPosition position,
                            UIBarMetrics metrics);

    // Where the item at the index is laid out, in the toolbar's bounds (zero when out of
    // range).
    CGRect frameForItemAtIndex(size_t index);
    // The user taps the item at the index; answers whether its action ran.
    bool tapItemAtIndex(size_t index);

    void layoutSubviews() override;

private:
    CGFloat naturalWidth(const UIBarButtonItem& item) const;

    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    // One per item: its custom view, a button, or none for spaces.
    std::vector<std::shared_ptr<UIView>> m_itemViews;
    std::vector<CGRect> m_frames;
    std::map<std::pair<int, int>, std::shared_ptr<UIImage>> m_backgrounds;
    std::shared_ptr<UIImageView> m_backgroundView;
};
