/*
 * Lays out one role row inside a 40-high box: a 20×20 icon at the left, the 14-point title in the
 * top 20 and the grey 12-point detail in the bottom 20, both from x 30. setSelected records the
 * flag and swaps the icon between the "select_unique" and "unselect_unique" images.
 */
#include "CRoleSelectorItem.h"

#include "UIFont.h"
#include "UIImage.h"

CRoleSelectorItem::CRoleSelectorItem(CGFloat width, const std::string& title,
                                     const std::string& detail)
    : UIView(CGRectMake(0, 0, width, kHeight)) {
    m_selectorIcon = std::make_shared<UIImageView>(CGRectMake(0, 0, 20, 20));
    addSubview(m_selectorIcon);
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(30, 0, width - 10, 20));
    m_titleLabel->setFont(UIFont::systemFontOfSize(14));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setText(title);
    addSubview(m_titleLabel);
    m_detailLabel = std::make_shared<UILabel>(CGRectMake(30, 20, width - 10, 20));
    m_detailLabel->setFont(UIFont::systemFontOfSize(12));
    m_detailLabel->setTextColor(UIColor::grayColor());
    m_detailLabel->setBackgroundColor(UIColor::clearColor());
    m_detailLabel->setText(detail);
    addSubview(m_detailLabel);
    // Sets the icon's first image, so an unselected item is never shown blank.
    setSelected(false);
}

void CRoleSelectorItem::setSelected(bool selected) {
    m_selected = selected;
    m_selectorIcon->setImage(UIImage::imageNamed(selected ? "select_unique" : "unselect_unique"));
}
