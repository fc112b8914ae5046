#pragma once
// The look shared by the screens of the platform components that this machine stands in for
// (camera, photo album, movie player, message and mail composers): a dark bar with a title
// and text buttons, plain labels, and a grid of pictures to choose from.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIButton.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIScrollView.h"
#include "UIView.h"

namespace StandInScreen {

inline constexpr CGFloat kBarHeight = 44;

// A text button that runs the action on a tap; its accessibility label is its title.
std::shared_ptr<UIButton> button(const std::string& title, std::function<void()> action,
                                 bool bold = false);
// A one-colour label.
std::shared_ptr<UILabel> label(const std::string& text, CGFloat size,
                               std::shared_ptr<UIColor> color,
                               NSTextAlignment alignment = NSTextAlignment::Left);

// A bar with a centred title and up to one button on each side, laid out at its width.
class Bar : public UIView {
public:
    explicit Bar(const std::string& title);
    std::string className() const override { return "StandInBar"; }
    void setLeftButton(std::shared_ptr<UIButton> button);
    void setRightButton(std::shared_ptr<UIButton> button);
    const std::shared_ptr<UILabel>& titleLabel() const { return m_title; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> m_title;
    std::shared_ptr<UIButton> m_left;
    std::shared_ptr<UIButton> m_right;
};

// A composer's sheet: a bar (cancel on the left, send on the right), then lines of a
// caption and a value (recipients, subject), then the body text on white, and a note at
// the foot (empty: none). A body view (a field to type in) takes the body text's place and
// fills the room down to the note.
class Sheet : public UIView {
public:
    Sheet(const std::string& title, std::shared_ptr<UIButton> left,
          std::shared_ptr<UIButton> right);
    std::string className() const override { return "StandInSheet"; }
    void addLine(const std::string& caption, const std::string& value);
    void setBody(const std::string& body);
    void setBodyView(std::shared_ptr<UIView> view);
    void setNote(const std::string& note);
    const std::shared_ptr<Bar>& bar() const { return m_bar; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Bar> m_bar;
    std::vector<std::pair<std::shared_ptr<UILabel>, std::shared_ptr<UILabel>>> m_lines;
    std::shared_ptr<UILabel> m_body;
    std::shared_ptr<UIView> m_bodyView;
    std::shared_ptr<UILabel> m_note;
};

// A scrolling grid of square pictures. A tap on a picture either picks it at once (single
// pick) or turns its selection on and off, at most `maximum` at a time; a selected picture
// shows its place in the selection on a blue badge.
class PictureGrid : public UIScrollView {
public:
    PictureGrid(std::vector<std::shared_ptr<UIImage>> pictures, int columns);
    std::string className() const override { return "StandInPictureGrid"; }

    size_t count() const { return m_tiles.size(); }
    // Selection: the chosen indexes in the order chosen.
    const std::vector<size_t>& selection() const { return m_selection; }
    void setMaximum(int maximum) { m_maximum = maximum; }
    // A tap that would choose beyond the maximum is refused: this hears it.
    std::function<void()> onRefused;
    // The selection changed.
    std::function<void()> onChange;
    // Single pick: a tap on a picture calls this instead of selecting.
    std::function<void(size_t index)> onPick;

    // The tile of a picture (for hosts that tap it).
    UIView* tile(size_t index) const;
    void toggle(size_t index);
    void layoutSubviews() override;

private:
    void refreshBadges();
    int m_columns;
    int m_maximum = 1;
    std::vector<std::shared_ptr<UIView>> m_tiles;
    std::vector<std::shared_ptr<UILabel>> m_badges;
    std::vector<size_t> m_selection;
};

}  // namespace StandInScreen
