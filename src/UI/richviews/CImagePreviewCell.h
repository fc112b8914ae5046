#pragma once
// A thumbnail of the preview grid: an image view filling the cell and, in edit mode, a round
// white delete mark in its middle that grows in from a tenth of its size.

#include <memory>
#include <string>

#include "UICollectionViewCell.h"
#include "UIImageView.h"

class CImagePreviewCell : public UICollectionViewCell {
public:
    static constexpr CGFloat kMarkSide = 30;
    static constexpr double kMarkDuration = 0.25;
    static constexpr double kMarkStartScale = 0.1;

    explicit CImagePreviewCell(CGRect frame = CGRect{});

    std::string className() const override { return "CImagePreviewCell"; }

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    // The delete mark; none before edit mode was first turned on.
    const std::shared_ptr<UIView>& delView() const { return m_delView; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    // The mark grows in (or shrinks away, then leaves) over 0.25 s; at once without animation.
    void setEditing(bool editing, bool animated);

    void layoutSubviews() override;

private:
    void placeMark();

    std::shared_ptr<UIView> m_delView;
    bool m_editing = false;
    std::shared_ptr<UIImageView> m_imageView;
};
