#pragma once
// One tile of a tile list: the row's first title in white on the tile's colour, a selection
// mark in the bottom-right corner (faint while unselected) with a white frame when selected,
// and an optional belt across the top-right corner. The parts are built on the first read of
// the title label.

#include <memory>
#include <string>

#include "CInfoBeltView.h"
#include "CListRTTileViewCellBorder.h"
#include "UICollectionViewCell.h"
#include "UIImageView.h"
#include "UILabel.h"

class CListRTTileViewCell : public UICollectionViewCell {
public:
    static constexpr double kSelectDuration = 0.1;
    static constexpr double kUnselectedMarkAlpha = 0.2;

    explicit CListRTTileViewCell(CGRect frame = CGRect{});
    std::string className() const override { return "CListRTTileViewCell"; }

    // The title label, the parts built on the first call.
    const std::shared_ptr<UILabel>& titleLable();

    // The tile's own check mark (the collection view's selection is not used).
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    // A text puts the belt on (made when missing); an empty one takes it off.
    void setBeltTitle(const std::string& title);

    const std::shared_ptr<UIImageView>& selectedIcon() const { return m_selectedIcon; }
    const std::shared_ptr<CInfoBeltView>& infoBeltView() const { return m_infoBeltView; }
    const std::shared_ptr<CListRTTileViewCellBorder>& border() const { return m_border; }

private:
    std::shared_ptr<UIImageView> m_selectedIcon;
    std::shared_ptr<CInfoBeltView> m_infoBeltView;
    std::shared_ptr<CListRTTileViewCellBorder> m_border;
    bool m_isSelected = false;
    std::shared_ptr<UILabel> m_titleLable;
};
