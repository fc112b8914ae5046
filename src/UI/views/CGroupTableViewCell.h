#pragma once
// A row of a group table: an optional image and title, a background and a highlight view,
// and an optional disclosure accessory. The cell lays its parts out whenever its frame is
// set; a cell that is not selectable never highlights and never reports taps.

#include <memory>
#include <string>

#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CGroupTableViewCell : public UIView {
public:
    // The accessory type that shows the disclosure image.
    static constexpr int kAccessoryDisclosure = 1;
    static constexpr CGFloat kMargin = 15;
    static constexpr double kSelectDuration = 0.3;

    explicit CGroupTableViewCell(CGRect frame = CGRect{});
    ~CGroupTableViewCell() override;
    std::string className() const override { return "CGroupTableViewCell"; }

    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }

    // Made on first use (zero frame) and added to the cell.
    UIImageView* imageView();
    UILabel* titleLable();
    bool hasImageView() const { return m_imageView != nullptr; }
    bool hasTitleLable() const { return m_titleLable != nullptr; }

    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    // Replaces the background: the cell's bounds, stretching with it, at the back.
    void setBackgroundView(std::shared_ptr<UIView> view);
    // The highlight; when none was set, an image view of "gtv_cell_bg_selected" is made
    // (just above the background).
    const std::shared_ptr<UIView>& selectedBackgroundView();
    // Replaces the highlight: hidden (alpha 0), just above the background.
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    // The background from the image and the highlight from the same image turned upside
    // down.
    void setBackgroundViewWithInversionableImage(const std::shared_ptr<UIImage>& image);

    int accessoryType() const { return m_accessoryType; }
    // Type 1 shows the disclosure image; any other type none.
    void setAccessoryType(int type);
    const std::shared_ptr<UIImageView>& accessoryView() const { return m_accessoryView; }
    // Only stores the view.
    void setAccessoryView(std::shared_ptr<UIImageView> view) { m_accessoryView = std::move(view); }

    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    // Shows or hides the highlight (faded in 0.3 s when animated); nothing on a cell that
    // is not selectable.
    void setSelectedState(bool selected, bool animated);

    // The width the cell's table gives its rows; the cell's own width outside a table.
    CGFloat cellContentWidth() const;

    // Places the image, title and accessory for the cell's size.
    void layoutCellParts();
    void layoutSubviews() override;

private:
    size_t highlightIndex() const { return m_backgroundView ? 1 : 0; }

    bool m_selectable = true;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_titleLable;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    int m_accessoryType = 0;
    std::shared_ptr<UIImageView> m_accessoryView;
    std::string m_szTag;
};
