/*
 * Reads and writes a select group's value as text over its options' check marks, and copies and
 * exposes those marks. Every method holds the value lock for its whole run, so a reader never sees
 * a check group that SetText has only partly re-ticked.
 */
#include "CSelectGroupRTAtt.h"

#include "CRichTextCtrlTypes.h"
#include "Text.h"

std::string CSelectGroupRTAtt::GetText(int /*type*/) const {
    std::lock_guard lock(valueMutex());
    std::string out;
    // Checked option texts are joined in option order: options a (ticked), b, c (ticked) give
    // "a,c", and no ticked option gives "".
    if (m_nCtrltype() == kRTCtrlCheckGroup) {
        bool first = true;
        for (const auto& option : m_options) {
            if (!option->m_bCheck()) continue;
            if (!first) out += ",";
            out += option->szValue();
            first = false;
        }
    } else if (m_nCtrltype() == kRTCtrlRadioGroup) {
        for (const auto& option : m_options) {
            // The first ticked option wins; with none ticked the result falls through to "".
            if (option->m_bCheck()) return option->szValue();
        }
    }
    return out;
}

void CSelectGroupRTAtt::SetText(const std::optional<std::string>& text, int /*type*/) {
    std::lock_guard lock(valueMutex());
    const std::string value = text.value_or("");
    if (m_nCtrltype() == kRTCtrlCheckGroup) {
        // Every option is unticked first, so options the text does not name end unticked, and ""
        // leaves the whole group clear.
        for (const auto& option : m_options) option->setM_bCheck(false);
        if (value.empty()) return;
        for (const auto& part : text::componentsSeparatedByString(value, ",")) {
            // Only the first option with a matching text is ticked; a part that matches no option
            // is ignored.
            for (const auto& option : m_options) {
                if (option->szValue() == part) {
                    option->setM_bCheck(true);
                    break;
                }
            }
        }
        return;
    }
    // Any other type code, or a radio group without options, leaves the marks as they are.
    if (m_nCtrltype() != kRTCtrlRadioGroup || m_options.empty()) return;
    std::shared_ptr<CSelectListKV> checked;
    std::shared_ptr<CSelectListKV> matching;
    // If several options are ticked or share the text, the last of each is the one kept.
    for (const auto& option : m_options) {
        if (option->m_bCheck()) checked = option;
        if (option->szValue() == value) matching = option;
    }
    // The old choice is cleared even when no option matches, so an unknown text leaves the group
    // with nothing chosen.
    if (checked && checked != matching) checked->setM_bCheck(false);
    if (matching) matching->setM_bCheck(true);
}

std::shared_ptr<CRichTextCtrlAtt> CSelectGroupRTAtt::copyWithZone() const {
    auto copy = std::static_pointer_cast<CSelectGroupRTAtt>(CRichTextCtrlAtt::copyWithZone());
    Options options;
    std::lock_guard lock(valueMutex());
    for (const auto& option : m_options) {
        // New option objects are made, so ticking the copy leaves this attribute's options
        // untouched.
        auto item = CSelectListKV::initWithKey(option->szKey(), option->szValue());
        item->setM_bCheck(option->m_bCheck());
        options.push_back(std::move(item));
    }
    copy->m_options = std::move(options);
    return copy;
}

std::vector<bool> CSelectGroupRTAtt::checks() const {
    std::lock_guard lock(valueMutex());
    std::vector<bool> out;
    for (const auto& option : m_options) out.push_back(option->m_bCheck());
    return out;
}

void CSelectGroupRTAtt::setCheck(size_t index, bool check) {
    std::lock_guard lock(valueMutex());
    // An index past the last option is ignored.
    if (index < m_options.size()) m_options[index]->setM_bCheck(check);
}
