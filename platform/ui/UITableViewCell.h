#pragma once
// A row of a table view. Its content view holds what the row shows (the standard labels
// and image view, made on first use, and whatever screens add); the accessory sits to its
// right, the delete control (while editing) to its left, and the content view's frame
// shrinks for them. Selected and highlighted rows show the selected background view (a
// grey one unless the selection style is none) and highlight their labels.
//
// Cells are reused: a cell leaving the visible rows is parked under its reuse identifier
// and handed out again by dequeueReusableCell…, after prepareForReuse.

#include <memory>
#include <string>

#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

enum class UITableViewCellStyle {
    Default = 0,
    Value1 = 1,
    Value2 = 2,
    Subtitle = 3,
};

enum class UITableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
};

enum class UITableViewCellSelectionStyle {
    None = 0,
    Blue = 1,
    Gray = 2,
};

enum class UITableViewCellEditingStyle {
    None = 0,
    Delete = 1,
    Insert = 2,
};

enum class UITableViewCellSeparatorStyle {
    None = 0,
    SingleLine = 1,
    SingleLineEtched = 2,
};

class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             std::string reuseIdentifier = {});

    std::string className() const override { return "UITableViewCell"; }

    UITableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Resets the cell for its next row; the base ends selection, highlight and editing.
    // Subclasses that override it call the base.
    virtual void prepareForReuse();

    // --- Content ----------------------------------------------------------------------
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    // Made on first use, inside the content view.
    UILabel* textLabel();
    // None for the default style.
    UILabel* detailTextLabel();
    UIImageView* imageView();
    // Whether the label or image view was made (a row that never asked has none).
    bool hasTextLabel() const { return m_textLabel != nullptr; }
    bool hasDetailTextLabel() const { return m_detailTextLabel != nullptr; }
    bool hasImageView() const { return m_imageView != nullptr; }

    // --- Accessory --------------------------------------------------------------------
    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A view of the screen's own in place of the standard accessory.
    const std::shared_ptr<UIView>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view);
    UITableViewCellAccessoryType editingAccessoryType() const { return m_editingAccessoryType; }
    void setEditingAccessoryType(UITableViewCellAccessoryType type) {
        m_editingAccessoryType = type;
        setNeedsLayout();
    }

    // --- Backgrounds and selection ----------------------------------------------------
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const {
        return m_selectedBackgroundView;
    }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { m_selectionStyle = style; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    // --- Editing ----------------------------------------------------------------------
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    // Whether the delete-confirmation button shows (after a swipe), and its title.
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    const std::string& deleteConfirmationTitle() const { return m_deleteTitle; }
    // The delete button while it shows, else none.
    UIView* deleteConfirmationButton() const {
        return m_showingDeleteConfirmation ? m_deleteButton.get() : nullptr;
    }
    int indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(int level) {
        m_indentationLevel = level;
        setNeedsLayout();
    }
    double indentationWidth() const { return m_indentationWidth; }
    void setIndentationWidth(double width) {
        m_indentationWidth = width;
        setNeedsLayout();
    }
    bool shouldIndentWhileEditing() const { return m_shouldIndentWhileEditing; }
    void setShouldIndentWhileEditing(bool indent) { m_shouldIndentWhileEditing = indent; }

    // --- Separator (set by the table) -------------------------------------------------
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(UIEdgeInsets insets) {
        m_separatorInset = insets;
        setNeedsLayout();
    }

    void layoutSubviews() override;

    // --- Table internals ------------------------------------------------------------------
    void showDeleteConfirmation(bool shows, std::string title = {});
    void setSeparator(bool shows, const std::shared_ptr<UIColor>& color);
    // The width the accessory takes at the right (0 without one).
    double accessoryWidth() const;

private:
    void updateSelectionAppearance();
    UILabel* makeLabel(std::shared_ptr<UILabel>& slot, double fontSize);

    UITableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_accessoryView;
    std::shared_ptr<UIView> m_standardAccessory;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    std::shared_ptr<UIView> m_separator;
    std::shared_ptr<UIView> m_deleteButton;
    std::string m_deleteTitle;
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellAccessoryType m_editingAccessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Blue;
    int m_indentationLevel = 0;
    double m_indentationWidth = 10;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showingDeleteConfirmation = false;
    bool m_shouldIndentWhileEditing = true;
};
