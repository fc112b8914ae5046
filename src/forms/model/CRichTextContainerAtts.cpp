/*
 * Implements the container attributes. A panel is built through make(), so that its content view
 * can be registered as its only child once the panel is already held by a shared pointer. A tab
 * turns data-source rows into items and reads captions by index. A statistics text cuts decimal
 * numbers to two places for display and pushes new values to its live control. A button turns a
 * "|"-separated word list into position bits.
 */
#include "CRichTextContainerAtts.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "Text.h"

// ---- CPanelRTAtt -----------------------------------------------------------------------------

CPanelRTAtt::CPanelRTAtt(Passkey) : m_contentView(std::make_shared<CViewRTAtt>()) {
    // The content view exists from here on but is not yet a child: until make_shared returns,
    // weak_from_this() cannot lock, so a parent link set now would be empty.
    setM_nCtrltype(kRTCtrlPanel);
}

std::shared_ptr<CPanelRTAtt> CPanelRTAtt::make() {
    auto panel = std::make_shared<CPanelRTAtt>(Passkey{});
    // Done after make_shared so that setArChildCtrlAtts finds the panel owned and gives the
    // content view the panel as its parent.
    panel->setArChildCtrlAtts(
        std::make_shared<CRichTextCtrlAttList>(CRichTextCtrlAttList{panel->m_contentView}));
    return panel;
}

// ---- CTabRTAtt -------------------------------------------------------------------------------

void CTabRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> datasource) {
    // The selection goes back to 0 before the rows are checked, so even a null or empty data
    // source resets it while the old items stay.
    setM_nSelectedindex(0);
    m_datasourceValue = std::move(datasource);
    if (!m_datasourceValue || !m_datasourceValue->arOutput() ||
        m_datasourceValue->arOutput()->empty()) {
        return;
    }
    std::vector<std::shared_ptr<CTabItemAtt>> items;
    for (const auto& row : *m_datasourceValue->arOutput()) {
        // Each row gives one item in row order, even a null row or one with neither cell, so item
        // indices match row indices.
        auto item = std::make_shared<CTabItemAtt>();
        if (row) {
            row->FindColValue([&item](const std::optional<std::string>& code,
                                      const std::optional<std::string>& value, bool&) {
                if (code == "t") {
                    item->setM_szTitle(value);
                } else if (code == "url") {
                    item->setM_szUrl(value);
                }
            });
        }
        items.push_back(std::move(item));
    }
    setM_arTabitem(std::move(items));
}

std::string CTabRTAtt::TabItemTitle() const {
    // A negative index compares as a large unsigned number and is outside too.
    const auto index = static_cast<unsigned>(m_nSelectedindex());
    // A null item at a valid index also gives "".
    if (index >= m_arTabitem().size() || !m_arTabitem()[index]) return "";
    return m_arTabitem()[index]->m_szTitle().value_or("");
}

std::vector<std::string> CTabRTAtt::TabItemTitles() const {
    std::vector<std::string> titles;
    titles.reserve(m_arTabitem().size());
    for (const auto& item : m_arTabitem()) {
        // Null items keep their place as "", so the titles line up with the item indices.
        titles.push_back(item ? item->m_szTitle().value_or("") : "");
    }
    return titles;
}

// ---- CStatisticsRTAtt ------------------------------------------------------------------------

std::string CStatisticsRTAtt::GetText(int type) const {
    // Only kRTValueRaw bypasses the cut; every other type answers the shown text.
    if (type == kRTValueRaw) return CRichTextCtrlAtt::GetText(type);
    return m_szShowtext();
}

std::string CStatisticsRTAtt::m_szShowtext() const {
    const std::string value = m_szText().value_or("");
    const size_t point = value.find('.');
    // The value is cut, not rounded: "12.3456" has its point at 2 and keeps min(2, 4) = 2 digits,
    // giving "12.34"; "12.3" keeps min(2, 1) = 1 digit and stays "12.3".
    if (point == std::string::npos || !NSStringExtend::isFloatNumberString(value)) return value;
    // The digits after the point are ASCII, so two bytes are two characters.
    return value.substr(0, point + 1 + std::min<size_t>(2, value.size() - point - 1));
}

void CStatisticsRTAtt::DelegateSetStatisticsRTText(const std::optional<std::string>& text) {
    // The value is stored before the control is told, so a control that reads the attribute back
    // sees the new text. Without a live control only the store happens.
    setM_szText(text);
    if (auto control = m_rtctrl()) {
        control->SetStatisticsRTText(std::static_pointer_cast<CStatisticsRTAtt>(self()), text);
    }
}

// ---- CButtonRTAtt ----------------------------------------------------------------------------

void CButtonRTAtt::setPositionWithString(const std::optional<std::string>& text) {
    // Bits are ORed, so "left|bottom" gives 1 | 8 = 9 and repeated words add nothing. A nil text,
    // or one with no known word, stores 0 and replaces any earlier position.
    int bits = 0;
    if (text) {
        for (const auto& word : text::componentsSeparatedByString(*text, "|")) {
            if (word == "left") {
                bits |= kButtonLeft;
            } else if (word == "top") {
                bits |= kButtonTop;
            } else if (word == "right") {
                bits |= kButtonRight;
            } else if (word == "bottom" || word == "buttom") {
                bits |= kButtonBottom;
            }
        }
    }
    setPosition(bits);
}
