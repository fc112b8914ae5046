#pragma once
// The cells of the spreadsheet grid: a base cell with a text label, an icon, edge lines, a
// pressed look and the selection frame, and the kinds the grid's columns show (text input,
// link, single or multiple choice, picture, take-photo button, drop-down, call).
//
// The grid's delegate makes a cell with a reuse identifier, fills it and hands it to the
// grid; cells that scroll away are parked and handed out again as they are (text, icon,
// flags and pressed look kept), so the delegate refills whatever it cares about.

#include <memory>
#include <string>

#include "CGPath.h"
#include "UIColor.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CFormCellView : public UIView {
public:
    // Edge bits of borderMask.
    enum : int { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8, BorderAll = 15 };

    // A zero frame, white, not opaque, not clipping; every edge in a 1-point 0xD2D8DF line;
    // selectable and highlightable.
    explicit CFormCellView(std::string reuseIdentifier);
    ~CFormCellView() override;

    std::string className() const override { return "CFormCellView"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // The pressed-look background: an image view of "gtv_cell_bg_selected" stretched about
    // its centre, made on first use. Whatever view is set stays hidden (alpha 0) behind
    // every other subview, resizing with the cell, until the cell is pressed.
    const std::shared_ptr<UIView>& selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    // Made on first use: a centred label of any number of lines in the 12-point system
    // font, white while the cell is pressed.
    const std::shared_ptr<UILabel>& textLable();
    // Made on first use; keeps its place in the middle as the cell resizes.
    const std::shared_ptr<UIImageView>& iconView();

    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // The grid's selected cell: drawn with the selection frame when highlightable.
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool highlightable() const { return m_highlightable; }
    void setHighlightable(bool highlightable) { m_highlightable = highlightable; }
    // Marked by the owner for the cell being edited.
    bool isFocus() const { return m_isFocus; }
    void setIsFocus(bool isFocus) { m_isFocus = isFocus; }
    CGFloat borderSize() const { return m_borderSize; }
    void setBorderSize(CGFloat size);
    const std::shared_ptr<UIColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::shared_ptr<UIColor> color);
    int borderMask() const { return m_borderMask; }
    // Also remembered as the normal mask.
    void setBorderMask(int mask);
    int normalBorderMask() const { return m_normalBorderMask; }

    // The pressed look, for a selectable cell only: label and icon highlighted and the
    // pressed background shown (fading in or out over 0.3 s when animated).
    virtual void setSelectedState(bool pressed, bool animated);

    // The edge lines the cell draws as it is now: one path, stroked once in the colour at
    // the width. Lines are centred on the outline, so half of each is cut off.
    struct Edges {
        CGPath path;
        CGColor color;
        CGFloat width = 0;
    };
    Edges edges() const;

    void didMoveToSuperview() override;
    void drawRect(CGRect rect) override;

protected:
    // The label and icon as made so far (none before first use).
    const std::shared_ptr<UILabel>& existingTextLable() const { return m_textLable; }
    const std::shared_ptr<UIImageView>& existingIconView() const { return m_iconView; }
    // Called after every change of the cell's size.
    virtual void cellSizeDidChange() {}
    // Runs the change at once, or inside a 0.3-second animation.
    static void changeLook(bool animated, const std::function<void()>& change);
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    // Icon and label placed for the cell's size (when it gets a superview).
    void placeIconAndLabel();

    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    std::shared_ptr<UILabel> m_textLable;
    std::shared_ptr<UIImageView> m_iconView;
    int m_normalBorderMask = BorderAll;
    bool m_selectable = true;
    bool m_selected = false;
    bool m_highlightable = true;
    bool m_isFocus = false;
    CGFloat m_borderSize = 1;
    std::shared_ptr<UIColor> m_borderColor;
    int m_borderMask = BorderAll;
};

// An input field's cell: an underline while it is not selected.
class CFormTextInputCellView : public CFormCellView {
public:
    using CFormCellView::CFormCellView;
    std::string className() const override { return "CFormTextInputCellView"; }
    void drawRect(CGRect rect) override;
};

// A link: its text underlined in blue, grey once clicked, sized to the text and centred.
class CFormLinkCellView : public CFormCellView {
public:
    using CFormCellView::CFormCellView;
    std::string className() const override { return "CFormLinkCellView"; }

    bool hasClicked() const { return m_hasClicked; }
    void setHasClicked(bool hasClicked);
    std::string text();
    void setText(const std::string& text);

    void didMoveToSuperview() override;

protected:
    void cellSizeDidChange() override;

private:
    void showText(const std::string& text);
    void centreLabel();

    bool m_hasClicked = false;
};

// A check mark for a single (unique) or multiple choice, on (chosed) or off.
class CFormSelectorCellView : public CFormCellView {
public:
    explicit CFormSelectorCellView(std::string reuseIdentifier);
    std::string className() const override { return "CFormSelectorCellView"; }

    bool unique() const { return m_unique; }
    void setUnique(bool unique);
    bool chosed() const { return m_chosed; }
    void setChosed(bool chosed);

private:
    void showIcon();

    bool m_unique = false;
    bool m_chosed = false;
};

// A picture that covers the cell inside a 2-point margin, centred on the side that
// overflows and clipped there.
class CFormImageCellView : public CFormCellView {
public:
    explicit CFormImageCellView(std::string reuseIdentifier);
    ~CFormImageCellView() override;
    std::string className() const override { return "CFormImageCellView"; }

    // Made on first use, inside the clipping mask view; every new image is fitted again.
    const std::shared_ptr<UIImageView>& imageView();
    const std::shared_ptr<UIView>& maskView() const { return m_maskView; }
    // Fits the picture to the mask view (nothing without a picture, for a mask of no
    // width, or for a picture of no width or height).
    void adjustImage();

    void didMoveToSuperview() override;

protected:
    void cellSizeDidChange() override;

private:
    std::shared_ptr<UIView> m_maskView;
    std::shared_ptr<UIImageView> m_imageView;
};

// A camera button on white; the white fades out while the cell is pressed, so the pressed
// background shows through.
class CFormTakePhotoCellView : public CFormImageCellView {
public:
    explicit CFormTakePhotoCellView(std::string reuseIdentifier);
    std::string className() const override { return "CFormTakePhotoCellView"; }

    const std::shared_ptr<UIView>& bgView() const { return m_bgView; }
    void setSelectedState(bool pressed, bool animated) override;

protected:
    void cellSizeDidChange() override;

private:
    std::shared_ptr<UIView> m_bgView;
};

// A drop-down mark.
class CFormDropDownCellView : public CFormCellView {
public:
    explicit CFormDropDownCellView(std::string reuseIdentifier);
    std::string className() const override { return "CFormDropDownCellView"; }
};

// A telephone button.
class CFormCallCellView : public CFormCellView {
public:
    explicit CFormCallCellView(std::string reuseIdentifier);
    std::string className() const override { return "CFormCallCellView"; }
};
