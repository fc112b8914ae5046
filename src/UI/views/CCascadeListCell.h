#pragma once
// A row of the drill-down chooser: the node's title and, at the right edge, a mark for
// what the node is (a disclosure arrow for a branch, a tick for a chosen leaf). Marks grow
// in and shrink away over a quarter of a second.

#include <memory>
#include <string>

#include "CCascadeSelectorCellData.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableViewCell.h"

class CCascadeListCell : public UITableViewCell {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr double kMarkDuration = 0.25;

    explicit CCascadeListCell(CGRect frame = CGRect{}, std::string reuseIdentifier = "cell");

    std::string className() const override { return "CCascadeListCell"; }

    // The mark of a node of the type: the disclosure arrow for a branch, the tick for a
    // selected leaf, none otherwise.
    std::shared_ptr<UIImage> imageForType(int type, bool selected) const;
    // Shows the node's title and its mark.
    void updateWithData(const std::shared_ptr<CCascadeSelectorCellData>& data, bool animated);
    // Shows, replaces or removes the mark; the title narrows to leave it room.
    void updateForType(int type, bool selected, bool animated);

    const std::shared_ptr<UILabel>& titleLable() const { return _titleLable; }
    // None while there is no mark.
    const std::shared_ptr<UIImageView>& operationImageView() const { return _operationImageView; }

private:
    std::shared_ptr<UILabel> _titleLable;
    std::shared_ptr<UIImageView> _operationImageView;
};
