/*
 * Builds the red failure dot of a more-menu row, created hidden in the constructor, shown by
 * setNumberOfFail whenever the count is not 0, and placed by layoutSubviews after the base layout.
 */
#include "CMoreViewNetworkQueueCell.h"

#include "CALayer.h"
#include "UIColorExtend.h"

CMoreViewNetworkQueueCell::CMoreViewNetworkQueueCell(int style, std::string reuseIdentifier)
    : CCommonTableViewCell(style, std::move(reuseIdentifier)) {
    m_errorNotation = std::make_shared<UIView>(CGRectMake(0, 0, kDotSize, kDotSize));
    m_errorNotation->setBackgroundColor(UIColorExtend::colorWithHex(kDotColor));
    m_errorNotation->layer()->setCornerRadius(kDotSize / 2);
    m_errorNotation->setHidden(true);
    contentView()->addSubview(m_errorNotation);
}

void CMoreViewNetworkQueueCell::setNumberOfFail(int number) {
    m_numberOfFail = number;
    m_errorNotation->setHidden(number == 0);
}

void CMoreViewNetworkQueueCell::layoutSubviews() {
    CCommonTableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    // The dot's centre sits 20 points in from the right edge and it is centred vertically: for a
    // 320×44 content view the frame is (296, 18, 8, 8).
    m_errorNotation->setFrame(CGRectMake(content.size.width - 20 - kDotSize / 2,
                                         (content.size.height - kDotSize) / 2, kDotSize, kDotSize));
    // Raised on every layout so it stays above the other subviews of the content view.
    contentView()->bringSubviewToFront(m_errorNotation.get());
}
