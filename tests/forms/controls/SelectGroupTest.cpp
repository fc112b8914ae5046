// The select group's value on definitions that check several radio options, and its copy.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CSelectGroupRTAtt.h"
#include "FormControlsTestSupport.h"

namespace {

std::shared_ptr<CSelectGroupRTAtt> selectGroupAtt(const std::string& xml) {
    auto page = formctrl::parse(xml);
    std::shared_ptr<CSelectGroupRTAtt> found;
    for (const auto& top : page->m_arCtrlAtt()) {
        top->enumRichTextCtrlAttsUsingBlock([&](const auto& att, bool& stop) {
            if (auto group = std::dynamic_pointer_cast<CSelectGroupRTAtt>(att)) {
                found = group;
                stop = true;
            }
        });
    }
    EXPECT_TRUE(found) << xml;
    return found;
}

}  // namespace

TEST(SelectGroupAttTest, ARadioDefinitionCheckingSeveralLosesOnlyTheLastCheckedOne) {
    // a and b are both checked by the definition; c is not.
    const char* xml =
        R"(<f><g i="g" vi="1"><r c="a" ch="1"/><r c="b" ch="1"/><r c="c" ch="0"/></g></f>)";
    struct Case {
        const char* set;
        std::vector<bool> checks;
        const char* value;
    };
    const Case cases[] = {
        {"zz", {true, false, false}, "a"},  // nothing matches: b goes, a stays
        {"c", {true, false, true}, "a"},    // b goes, c comes; the first checked is the value
        {"b", {true, true, false}, "a"},    // b is the match: nothing goes
        {"a", {true, false, false}, "a"},   // b goes, a stays checked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto att = selectGroupAtt(xml);
        ASSERT_TRUE(att);
        att->SetText(std::string(c.set), 0);
        EXPECT_EQ(att->checks(), c.checks);
        EXPECT_EQ(att->GetText(0), c.value);
    }
}

TEST(SelectGroupAttTest, ACopyHasOptionsOfItsOwn) {
    auto original = selectGroupAtt(
        R"(<f><g i="g" c="目的" vi="1"><c c="巡店" ch="1"/><c c="补货" ch="0"/></g></f>)");
    ASSERT_TRUE(original);
    auto copy = std::dynamic_pointer_cast<CSelectGroupRTAtt>(original->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_szTitle(), original->m_szTitle());
    EXPECT_EQ(copy->m_nCtrltype(), original->m_nCtrltype());
    ASSERT_EQ(copy->m_arSlkv().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy->m_arSlkv()[i], original->m_arSlkv()[i]);
        EXPECT_EQ(copy->m_arSlkv()[i]->szKey(), original->m_arSlkv()[i]->szKey());
        EXPECT_EQ(copy->m_arSlkv()[i]->szValue(), original->m_arSlkv()[i]->szValue());
    }
    EXPECT_EQ(copy->GetText(0), "巡店");
    // Choosing in the copy leaves the original as it was, and the other way round.
    copy->SetText(std::string("补货"), 0);
    EXPECT_EQ(copy->GetText(0), "补货");
    EXPECT_EQ(original->GetText(0), "巡店");
    original->SetText(std::string(""), 0);
    EXPECT_EQ(copy->GetText(0), "补货");
}
