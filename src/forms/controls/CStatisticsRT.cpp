/*
 * Puts a new name label of its own in the base class's label slot, then lays out three labels on
 * one row: name, colon and result. setTitle measures each text in a 14-point font and places them
 * left to right, making the colon and result labels on its first call. Titles come from the
 * statistics attribute when there is one, otherwise from the plain attribute's title and text.
 */
#include "CStatisticsRT.h"

#include "CRichTextContainerAtts.h"
#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CStatisticsRT::CStatisticsRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                             std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CStaticTextRT(frame, std::move(attribute), std::move(ctrldelegate)) {
    // Because of setM_label below, this label is the one that m_label and m_szStatisticstext see.
    auto name = std::make_shared<CStaticTextLabel>(bounds());
    CGRect f = name->frame();
    f.origin.x = 10;
    name->setFrame(f);
    name->setBackgroundColor(UIColor::clearColor());
    name->setFont(UIFont::systemFontOfSize(14));
    addSubview(name);
    setM_label(name);
    if (auto att = statisticsAtt()) {
        setTitle(att->m_szTitle().value_or(""), att->m_szShowtext());
    } else {
        setTitle(m_att()->m_szTitle().value_or(""), m_att()->m_szText().value_or(""));
    }
}

std::shared_ptr<CStatisticsRTAtt> CStatisticsRT::statisticsAtt() const {
    return std::dynamic_pointer_cast<CStatisticsRTAtt>(m_att());
}

void CStatisticsRT::setTitle(const std::string& title, const std::string& result) {
    const auto font = UIFont::systemFontOfSize(14);
    const CGFloat height = bounds().size.height;
    const CGFloat width = bounds().size.width;
    // Only on the first call: the colon and result labels are made at the row's height and added
    // once.
    if (!m_result) {
        m_result = std::make_shared<UILabel>(CGRectMake(0, 0, 0, height));
        m_result->setBackgroundColor(UIColor::clearColor());
        m_result->setFont(font);
        m_result->setTextColor(UIColorExtend::colorWithHex(kResultColor));
        addSubview(m_result);
        m_colon = std::make_shared<UILabel>(
            CGRectMake(0, 0, NSStringExtend::stringSizeWithFont(kColon, font).width, height));
        m_colon->setBackgroundColor(UIColor::clearColor());
        m_colon->setFont(font);
        m_colon->setText(kColon);
        addSubview(m_colon);
    }
    CGFloat t = NSStringExtend::stringSizeWithFont(title, font).width;
    const CGFloat r = NSStringExtend::stringSizeWithFont(result, font).width;
    const CGFloat c = NSStringExtend::stringSizeWithFont(kColon, font).width;
    // The name is cut so that 20 points of margin, the colon and the whole result fit. With width
    // 300, result 80 and colon 15, a 250-wide name is cut to 300 - 80 - 15 - 20 = 185.
    if (r + t + c + 20 > width) t = width - r - c - 20;
    const auto& name = m_label();
    name->setFrame(CGRectMake(10, 0, t, height));
    name->setText(title);
    // The colon and the result each start at the right edge of the label before them.
    m_colon->setFrame(CGRectMake(CGRectGetMaxX(name->frame()), 0, c, height));
    m_result->setFrame(CGRectMake(CGRectGetMaxX(m_colon->frame()), 0, r, height));
    m_result->setText(result);
}

void CStatisticsRT::SetStatisticsRTText(const std::shared_ptr<CStatisticsRTAtt>& attribute,
                                        const std::optional<std::string>& /*text*/) {
    if (attribute) setTitle(attribute->m_szTitle().value_or(""), attribute->m_szShowtext());
    TriggerChangeEvent();
}

void CStatisticsRT::SetText(const std::optional<std::string>& text, int type) {
    CStaticTextRT::SetText(text, type);
    // The inherited SetText runs first. The row is then redrawn from the statistics attribute and
    // the change event is raised.
    SetStatisticsRTText(statisticsAtt(), text);
}

void CStatisticsRT::Reload() {
    // Unlike SetStatisticsRTText, a reload raises no change event.
    if (auto att = statisticsAtt()) setTitle(att->m_szTitle().value_or(""), att->m_szShowtext());
}

std::string CStatisticsRT::m_szStatisticstext() const {
    return m_label()->text();
}
