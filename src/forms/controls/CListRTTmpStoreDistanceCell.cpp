/*
 * Lays out and fills the store-visit card. itemsFrameWithData measures the row's texts and derives
 * the five rectangles; heightWithData uses it as a static measure for the list, and
 * updateWithDataFrameAtt recomputes it against the content view's width before it sets texts,
 * frames and colours. Layout finds the template's slots by key, while filling walks every slot the
 * template lists.
 */
#include "CListRTTmpStoreDistanceCell.h"

#include "CListRTRowKeys.h"
#include "NSStringExtend.h"
#include "Text.h"
#include "UIFont.h"

namespace {

constexpr CGFloat kListRTStoreMargin = 15;

std::shared_ptr<UILabel> listRTStoreLabel(CGFloat fontSize, int lines) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(lines);
    return label;
}

// The row's value of the column a slot names; nothing without the slot or the value.
std::optional<std::string> listRTStoreSlotValue(const CListRTTmp* tmp, const Dictionary* values,
                                                std::string_view key) {
    // The dynamic_cast yields null for a template that is not a list template; then every part
    // measures zero.
    if (!tmp || !values) return std::nullopt;
    const auto item = tmp->itemForKey(key);
    if (!item || !item->m_szSkey()) return std::nullopt;
    const Value* value = values->find(*item->m_szSkey());
    if (!value) return std::nullopt;
    return value->stringValue();
}

std::optional<std::string> listRTStoreExactValue(const CListTmpItem& item,
                                                 const Dictionary* values) {
    if (!values || !item.m_szSkey()) return std::nullopt;
    const Value* value = values->find(*item.m_szSkey());
    if (!value) return std::nullopt;
    return value->stringValue();
}

CGSize listRTStoreSize(const std::optional<std::string>& text, CGFloat fontSize,
                       std::optional<CGFloat> width) {
    // Missing or empty text measures zero, which removes the visit state's gap from the title
    // width. Without a width the text is measured on one line; with one it wraps, and widths under
    // 1 are raised to 1.
    if (!text || text->empty()) return CGSizeZero;
    const auto font = UIFont::systemFontOfSize(fontSize);
    if (!width) return NSStringExtend::stringSizeWithFont(*text, font);
    return NSStringExtend::stringSizeWithFont(
        *text, font, CGSizeMake(std::max<CGFloat>(*width, 1), NSStringExtend::kUnboundedHeight));
}

}  // namespace

CListRTTmpStoreDistanceCell::CListRTTmpStoreDistanceCell(const std::string& reuseIdentifier)
    : CListRTTmpCell(UITableViewCellStyle::Default, reuseIdentifier) {
    m_storeNameLabel = listRTStoreLabel(16, 0);
    m_visitStatusLabel = listRTStoreLabel(14, 1);
    m_visitStatusLabel->setTextAlignment(NSTextAlignment::Right);
    m_storeAddrLabel = listRTStoreLabel(13, 0);
    m_distanceView = std::make_shared<CListRTDistanceView>(CGRectMake(0, 0, 80, 20));
    m_lastVisitLabel = listRTStoreLabel(13, 1);
    for (const std::shared_ptr<UIView>& part :
         {std::shared_ptr<UIView>(m_storeNameLabel), std::shared_ptr<UIView>(m_visitStatusLabel),
          std::shared_ptr<UIView>(m_storeAddrLabel), std::shared_ptr<UIView>(m_distanceView),
          std::shared_ptr<UIView>(m_lastVisitLabel)}) {
        contentView()->addSubview(part);
    }
    m_storeNameLabel->setFrame(CGRectZero);
    m_distanceView->setFrame(CGRectZero);
}

std::map<std::string, CGRect> CListRTTmpStoreDistanceCell::itemsFrameWithData(
    const CRTRowDictionary& row, const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
    CGFloat displayWidth) {
    const auto* tmp = dynamic_cast<const CListRTTmp*>(cellTemplate.get());
    const Dictionary* values = row.dictionary(listrowkey::kParameters);
    const CGFloat W = displayWidth;
    const CGFloat b = W - 2 * kListRTStoreMargin;

    const CGSize visit =
        listRTStoreSize(listRTStoreSlotValue(tmp, values, kVisitStateKey), 14, std::nullopt);
    // Example: width 375 gives b = 345; a visit state 40 wide leaves tw = 345 - 55 = 290, and
    // without one the title gets all 345.
    const CGFloat tw = visit.width > 0 ? b - (visit.width + kListRTStoreMargin) : b;
    const CGFloat th = listRTStoreSize(listRTStoreSlotValue(tmp, values, kTitleKey), 16, tw).height;
    std::optional<std::string> address = listRTStoreSlotValue(tmp, values, kAddressKey);
    // Measured with the fallback text because the cell shows that text for a missing or empty
    // address, so the height matches what is drawn.
    if (!address || address->empty()) address = std::string(kNoAddress);
    const CGFloat ah = listRTStoreSize(address, 13, b - 80).height;
    // A fixed one-line sample, so this line's height does not depend on the row's date.
    const CGFloat lh = listRTStoreSize(std::string("上次拜访"), 13, std::nullopt).height;

    std::map<std::string, CGRect> frames;
    frames[kTitleKey] = CGRectMake(kListRTStoreMargin, 10, tw, th);
    // One margin right of the title and centred on its height: a title 40 high and a visit state
    // 17 high give y = 10 + 11.5 = 21.5.
    frames[kVisitStateKey] = CGRectMake(tw + 2 * kListRTStoreMargin, 10 + (th - visit.height) / 2,
                                        visit.width, visit.height);
    // The address is 80 narrower to leave room for the 80-wide distance view at W - 95, which ends
    // 15 from the right edge; the view's 20-point height is centred on the address.
    frames[kAddressKey] = CGRectMake(kListRTStoreMargin, th + 15, b - 80, ah);
    frames[kDistanceKey] = CGRectMake(W - 95, th + 15 + (ah - 20) / 2, 80, 20);
    frames[kLastVisitKey] = CGRectMake(kListRTStoreMargin, th + 15 + ah + 5, b, lh);
    return frames;
}

CGFloat CListRTTmpStoreDistanceCell::heightWithData(
    const CRTRowDictionary& row, const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
    CGFloat displayWidth) {
    const auto frames = itemsFrameWithData(row, cellTemplate, displayWidth);
    // Example: th 20 and ah 16 put the last-visit line at 20 + 15 + 16 + 5 = 56; with lh 16 its
    // bottom is 72, so the row is 82 high.
    return CGRectGetMaxY(frames.at(kLastVisitKey)) + 10;
}

void CListRTTmpStoreDistanceCell::updateWithDataFrameAtt(
    const std::shared_ptr<CRichTextFrameAtt>& frameAtt,
    const std::shared_ptr<CRichTextTemplateBase>& cellTemplate, const CRTRowDictionary& row) {
    const auto* tmp = dynamic_cast<const CListRTTmp*>(cellTemplate.get());
    if (!tmp) return;
    // Frames are recomputed here from the content view's current width, not from the width the
    // list gave heightWithData.
    const auto frames = itemsFrameWithData(row, cellTemplate, contentView()->bounds().size.width);
    const Dictionary* values = row.dictionary(listrowkey::kParameters);
    for (const auto& item : tmp->m_arListRTTmp()) {
        // A slot without a type key is skipped, and a type key outside the five falls to the final
        // continue, so such a slot neither fills nor colours anything.
        if (!item || !item->m_szTkey()) continue;
        const std::string& key = *item->m_szTkey();
        // Each listed slot reads its own column, unlike the layout, which uses the slot found for
        // the key.
        const auto value = listRTStoreExactValue(*item, values);
        UILabel* target = nullptr;
        if (key == kTitleKey) {
            target = m_storeNameLabel.get();
            target->setText(value.value_or(""));
        } else if (key == kVisitStateKey) {
            target = m_visitStatusLabel.get();
            target->setText(value.value_or(""));
        } else if (key == kAddressKey) {
            target = m_storeAddrLabel.get();
            target->setText(value && !value->empty() ? *value : std::string(kNoAddress));
        } else if (key == kLastVisitKey) {
            target = m_lastVisitLabel.get();
            target->setText(std::string(kLastVisitFormat) + value.value_or(""));
        } else if (key == kDistanceKey) {
            // The distance view is placed on every fill. With no distance entry yet it shows the
            // positioning state, target stays null and no colour is set.
            m_distanceView->setFrame(frames.at(kDistanceKey));
            const Dictionary* distance = row.dictionary(listrowkey::kDistance);
            if (distance && !distance->empty()) {
                m_distanceView->setPositioning(false);
                m_distanceView->setTitle(distance->get(listrowkey::kDistanceText).stringValue());
                target = m_distanceView->titleLabel().get();
            } else {
                m_distanceView->setPositioning(true);
            }
        } else {
            continue;
        }
        // The distance view was placed above, so its title label is not moved.
        if (target && key != kDistanceKey) target->setFrame(frames.at(key));
        if (!target) continue;
        std::optional<std::string> colorNo;
        const std::string rule = item->m_szFc().value_or("");
        // Only a font-colour rule containing "le:" is evaluated, against the row's values or an
        // empty dictionary, and only with a frame attribute; its result is the colour number,
        // otherwise the key's default colour applies.
        if (frameAtt && text::containsString(rule, "le:")) {
            colorNo = frameAtt->InitRichTextLExpWithDictionary(values ? *values : Dictionary())
                          .calculateExpressionWithString(rule);
        }
        setColorForTypeKey(key, colorNo, *target);
    }
}
