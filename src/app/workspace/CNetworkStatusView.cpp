/*
 * Implements one transfer type's status view: a head icon followed by up to three labels keyed by
 * kind (normal count, fail count, result text), placed left to right in ascending kind. The bar
 * calls updateNumberOfNormal. While items are in progress it shows the counts; once none are, it
 * drops the fail count and shows a result text instead. Labels fade in when made and fade out when
 * removed. Each change relays out the labels and reports the new width to the delegate.
 */
#include "CNetworkStatusView.h"

#include <algorithm>

#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {
constexpr CGFloat kNetworkStatusViewHeadSize = 14;
constexpr CGFloat kNetworkStatusViewGap = 5;
}  // namespace

CNetworkStatusView::CNetworkStatusView(CGRect frame) : UIView(frame) {
    m_headImageView = std::make_shared<UIImageView>(
        CGRectMake(0, (frame.size.height - kNetworkStatusViewHeadSize) / 2,
                   kNetworkStatusViewHeadSize, kNetworkStatusViewHeadSize));
    addSubview(m_headImageView);
    updateHeadImage();
}

std::string CNetworkStatusView::typeWord(int type) {
    // Type 1 is download; any other type is upload.
    return type == 1 ? "下载" : "上传";
}

void CNetworkStatusView::setType(int type) {
    m_type = type;
    updateHeadImage();
    // The result text names the type, so it is rebuilt when the type changes.
    if (auto result = itemViewForType(kItemResult)) updateLabel(*result, kItemResult);
}

void CNetworkStatusView::setNumberOfNormal(int number) {
    m_numberOfNormal = number;
    setNumber(number, kItemNormal);
    updateHeadImage();
}

void CNetworkStatusView::setNumberOfFail(int number) {
    m_numberOfFail = number;
    setNumber(number, kItemFail);
    updateHeadImage();
}

void CNetworkStatusView::updateNumberOfNormal(int numberOfNormal, int numberOfFail) {
    setNumberOfNormal(numberOfNormal);
    setNumberOfFail(numberOfFail);
    // The 1 only makes the result label exist; its text comes from the stored counts. Type 0 with
    // 0 normal and 2 failed shows "2个上传失败!" in the fail colour.
    if (numberOfNormal != 0) {
        removeItem(kItemResult);
    } else {
        removeItem(kItemFail);
        setNumber(1, kItemResult);
    }
    relayout();
}

std::shared_ptr<UILabel> CNetworkStatusView::itemViewForType(int kind) const {
    auto it = dicStatusItemViews.find(kind);
    return it == dicStatusItemViews.end() ? nullptr : it->second;
}

void CNetworkStatusView::updateLabel(UILabel& label, int kind) const {
    std::string text;
    uint32_t colour = kNormalColor;
    switch (kind) {
        case kItemNormal:
            text = std::to_string(m_numberOfNormal);
            break;
        case kItemFail:
            text = std::to_string(m_numberOfFail);
            colour = kFailColor;
            break;
        default:
            if (m_numberOfFail != 0) {
                text = std::to_string(m_numberOfFail) + "个" + typeWord(m_type) + "失败!";
                colour = kFailColor;
            } else {
                text = typeWord(m_type) + "完成";
            }
            break;
    }
    label.setText(text);
    label.setTextColor(UIColorExtend::colorWithHex(colour));
    CGRect f = label.frame();
    // The width is fitted to the text with a 1000-point bound; the height is kept.
    f.size.width = label.sizeThatFits(CGSizeMake(1000, f.size.height)).width;
    label.setFrame(f);
}

CGFloat CNetworkStatusView::startXForItemOfType(int kind) const {
    // Starts one gap after the icon and adds the width and gap of each label of lower kind.
    CGFloat x = m_headImageView->frame().origin.x + m_headImageView->frame().size.width +
                kNetworkStatusViewGap;
    for (const auto& [k, label] : dicStatusItemViews)
        if (k < kind) x += label->frame().size.width + kNetworkStatusViewGap;
    return x;
}

void CNetworkStatusView::updateHeadImage() {
    std::string name = m_type == 1 ? "netstatusbar_download" : "netstatusbar_upload";
    // The fail variant of the icon is used while any failure is counted.
    if (m_numberOfFail != 0) name += "_fail";
    m_headImageView->setImage(UIImage::imageNamed(name));
}

std::shared_ptr<UILabel> CNetworkStatusView::makeLabel(int kind) {
    auto label =
        std::make_shared<UILabel>(CGRectMake(startXForItemOfType(kind), 0, 0, frame().size.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(12));
    label->setAlpha(0);
    addSubview(label);
    // Registered before the fade so that layout and lookups see it at once.
    dicStatusItemViews[kind] = label;
    UIView::animateWithDuration(kFadeDuration, [label] { label->setAlpha(1); });
    return label;
}

void CNetworkStatusView::setNumber(int number, int kind) {
    // A count of 0 removes the label instead of showing "0".
    if (number == 0) {
        removeItem(kind);
    } else {
        auto label = itemViewForType(kind);
        if (!label) label = makeLabel(kind);
        updateLabel(*label, kind);
    }
    relayout();
}

void CNetworkStatusView::removeItem(int kind) {
    auto label = itemViewForType(kind);
    if (!label) return;
    // Erased from the map at once, so layout ignores it while it fades out.
    dicStatusItemViews.erase(kind);
    UIView::animateWithDuration(
        kFadeDuration, [label] { label->setAlpha(0); },
        [label](bool) { label->removeFromSuperview(); });
}

void CNetworkStatusView::relayout() {
    // With no labels the width stays at the icon's right edge, 14 points.
    CGFloat right = m_headImageView->frame().origin.x + m_headImageView->frame().size.width;
    UIView::animateWithDuration(kFadeDuration, [this, &right] {
        for (const auto& [kind, label] : dicStatusItemViews) {
            CGRect f = label->frame();
            f.origin.x = startXForItemOfType(kind);
            label->setFrame(f);
            right = std::max(right, f.origin.x + f.size.width);
        }
    });
    CGRect f = frame();
    f.size.width = right;
    setFrame(f);
    // Reports the new width so the bar can reposition its views.
    if (auto delegate = m_delegate.lock()) delegate->networkStatusViewWidthChangeTo(*this, right);
}
