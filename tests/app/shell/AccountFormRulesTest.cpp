// The rules the account forms share, apart from their screens: the field checks as tables of
// texts, the lengths and limits counted as the foundation counts characters, the simple
// password over composed characters, the change-password order and the code countdown on the
// manual clock.

#include <gtest/gtest.h>

#include "AccountFormSupport.h"
#include "CRoleSelector.h"
#include "Clock.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIColor.h"

namespace {

// One row of a rule table: the text as typed and the message the check must return for it, empty
// when the text passes.
struct AccountRuleCase {
    const char* text;
    const char* message;
};

TEST(AccountFormRules, ResetFieldsGiveTheirFirstFailingMessage) {
    // The account must be at least six digits. Five digits, or six characters with a letter, get
    // the length message. Seven full-width digits also fail, so only ASCII digits count. Seven and
    // eleven ASCII digits pass.
    const AccountRuleCase accounts[] = {{"", "请输入个人帐号"},
                                        {"12345", "帐号至少6位数字"},
                                        {"12345a", "帐号至少6位数字"},
                                        {"５２０１００１", "帐号至少6位数字"},
                                        {"5201001", ""},
                                        {"13800138001", ""}};
    // The streamed text is printed only on failure, so a failing row names the input that broke
    // it.
    for (const auto& c : accounts)
        EXPECT_EQ(AccountForm::resetAccountError(c.text), c.message) << c.text;
    // The code must be exactly six digits: seven digits get the same message as five, so this is
    // an exact length and not a minimum.
    const AccountRuleCase codes[] = {{"", "请输入验证码"},
                                     {"12345", "请输入6位验证码数字"},
                                     {"12345a", "请输入6位验证码数字"},
                                     {"1234567", "请输入6位验证码数字"},
                                     {"246810", ""}};
    for (const auto& c : codes) EXPECT_EQ(AccountForm::resetCodeError(c.text), c.message) << c.text;
    // Lengths are counted in composed characters: "ab" plus an emoji plus "cde" is six characters
    // and passes. The upper bound is sixteen (p passes, q fails). Three equal emoji get the
    // all-equal message, not the short one, so the all-equal check runs before the six-character
    // minimum.
    const AccountRuleCase passwords[] = {
        {"", "请输入新密码"},
        {"abcde", "请输入至少6位密码"},
        {"aaaaaa", "密码不能全部相同"},
        {"11111111", "密码不能全部相同"},
        {"abcdef", ""},
        {"abcdefghijklmnop", ""},
        {"abcdefghijklmnopq", "密码格式不对，6-16位的数字字母"},
        // Six equal letters each with a combining acute: twelve UTF-16 units, six equal
        // composed characters.
        {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "密码不能全部相同"},
        // Three emoji are six UTF-16 units but only three characters.
        {"\U0001F600\U0001F601\U0001F602", "请输入至少6位密码"},
        {"\U0001F600\U0001F600\U0001F600", "密码不能全部相同"},
        {"ab\U0001F600cde", ""},
    };
    for (const auto& c : passwords)
        EXPECT_EQ(AccountForm::resetNewPasswordError(c.text), c.message) << c.text;
    // The confirmation is checked against the new password passed second: empty is reported first,
    // then any difference, and only an exact match returns empty.
    EXPECT_EQ(AccountForm::resetConfirmError("", "abcdef"), "请输入确认密码");
    EXPECT_EQ(AccountForm::resetConfirmError("abcdeg", "abcdef"), "两次填写的密码不一致");
    EXPECT_EQ(AccountForm::resetConfirmError("abcdef", "abcdef"), "");
}

TEST(AccountFormRules, SimplePasswordsAreShortOrOfOneComposedCharacter) {
    // Empty and five-character passwords count as simple because they are short; six or more count
    // only when every composed character is the same, so "zzzzzy" is not simple.
    EXPECT_TRUE(AccountForm::isSimplePassword(""));
    EXPECT_TRUE(AccountForm::isSimplePassword("abcde"));
    EXPECT_TRUE(AccountForm::isSimplePassword("zzzzzz"));
    EXPECT_FALSE(AccountForm::isSimplePassword("zzzzzy"));
    // A thumbs-up with a skin-tone modifier is one character; six of them are equal.
    std::string thumbs;
    for (int i = 0; i < 6; ++i) thumbs += "\U0001F44D\U0001F3FD";
    EXPECT_TRUE(AccountForm::isSimplePassword(thumbs));
    EXPECT_FALSE(AccountForm::isSimplePassword(thumbs + "\U0001F44D"));
}

TEST(AccountFormRules, DemoAndTrialFieldsFollowTheirTables) {
    // The demo mobile rule checks the length before the digits: ten digits get the eleven-digit
    // message, and eleven characters with a letter get the wrong-number message.
    const AccountRuleCase quickMobiles[] = {{"", "请输入手机号码"},
                                            {"1380013800", "请输入11位手机号码"},
                                            {"1380013800a", "请输入正确的手机号码"},
                                            {"13800138001", ""}};
    for (const auto& c : quickMobiles)
        EXPECT_EQ(AccountForm::quickMobileError(c.text), c.message) << c.text;
    // The demo's code is only counted, not tested for digits.
    const AccountRuleCase quickCodes[] = {
        {"", "请输入验证码"}, {"24681", "请输入6位验证码数字"}, {"24681a", ""}, {"246810", ""}};
    for (const auto& c : quickCodes)
        EXPECT_EQ(AccountForm::quickCodeError(c.text), c.message) << c.text;
    // The trial has no separate length message: ten digits already get the same wrong-number
    // message as a trailing letter.
    const AccountRuleCase trialMobiles[] = {{"", "请输入手机号码"},
                                            {"1380013800", "请输入正确的手机号码"},
                                            {"1380013800x", "请输入正确的手机号码"},
                                            {"13800138001", ""}};
    for (const auto& c : trialMobiles)
        EXPECT_EQ(AccountForm::trialMobileError(c.text), c.message) << c.text;
    // Unlike the demo code, the trial code is tested for digits, so six characters ending in a
    // letter fail.
    EXPECT_EQ(AccountForm::trialCodeError("24681a"), "请输入6位验证码数字");
    EXPECT_EQ(AccountForm::trialNameError(""), "请输入姓名");
    EXPECT_EQ(AccountForm::trialEmailError(""), "请输入邮箱地址");
    EXPECT_EQ(AccountForm::trialEmailError("lin.xf"), "邮箱格式不对");
    EXPECT_EQ(AccountForm::trialEmailError("lin.xf@example.com"), "");
    EXPECT_EQ(AccountForm::trialEnterpriseNameError(""), "请输入企业名称");
}

TEST(AccountFormRules, ChangePasswordChecksInOrderAndNamesTheFieldToFocus) {
    // field is the index of the field that should take focus: 0 old, 1 new, 2 confirmation.
    struct Case {
        const char *oldText, *newText, *confirm;
        const char* message;
        int field;
    };
    const Case cases[] = {
        {"", "", "", "请输入您的当前密码", 0},
        {"wrong", "abc123", "abc123", "您的当前密码输入错误", 0},
        {"demo1234", "", "abc123", "请输入您的新密码", 1},
        {"demo1234", "abc123", "", "请再次输入您的新密码", 2},
        {"demo1234", "abc123", "abc124", "您两次输入的新密码不匹配", 2},
    };
    for (const auto& c : cases) {
        // The last argument is the stored current password compared with oldText. The second row
        // has valid new fields, so a wrong old password is reported before the new ones are looked
        // at.
        auto error = AccountForm::changePasswordError(c.oldText, c.newText, c.confirm, "demo1234");
        // A null result means no error; the ASSERT stops the loop before error is dereferenced.
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->field, c.field);
    }
    // When all three fields agree with the stored password and with each other, no error is
    // returned.
    EXPECT_FALSE(AccountForm::changePasswordError("demo1234", "abc123", "abc123", "demo1234"));
}

TEST(AccountFormRules, EditsBeyondTheLimitAreRefusedWhole) {
    EXPECT_TRUE(AccountForm::acceptsEdit("1380013800", NSMakeRange(10, 0), "1", 11));
    EXPECT_FALSE(AccountForm::acceptsEdit("13800138001", NSMakeRange(11, 0), "2", 11));
    // A paste that would pass the limit is refused as a whole, not cut.
    EXPECT_FALSE(AccountForm::acceptsEdit("138", NSMakeRange(3, 0), "001380013800", 11));
    // Replacing a range counts what goes away.
    EXPECT_TRUE(AccountForm::acceptsEdit("13800138001", NSMakeRange(0, 11), "13900139001", 11));
    // An emoji counts two UTF-16 units.
    EXPECT_FALSE(AccountForm::acceptsEdit("12345", NSMakeRange(5, 0), "\U0001F600", 6));
    EXPECT_TRUE(AccountForm::acceptsEdit("1234", NSMakeRange(4, 0), "\U0001F600", 6));
    // A range past the end is clamped.
    EXPECT_TRUE(AccountForm::acceptsEdit("123", NSMakeRange(99, 5), "4", 6));
}

TEST(AccountFormRules, TheCountdownTicksSixtyTimesAndStopsOnItsOwnOrWhenAsked) {
    // Ticks happen only as the test advances the clock, so each callback can be counted exactly.
    ManualClockScope clock;
    std::vector<int> heard;
    {
        AccountCodeCountdown countdown;
        // The callback gets the remaining seconds after each tick; the starting 60 is never
        // reported, which is why the first value heard is 59.
        countdown.start([&](int remaining) { heard.push_back(remaining); });
        EXPECT_TRUE(countdown.isRunning());
        EXPECT_EQ(countdown.remaining(), 60);
        Clock::advance(1);
        EXPECT_EQ(heard, std::vector<int>{59});
        // After 58 more seconds there are 59 values, counting down to 1.
        Clock::advance(58);
        EXPECT_EQ(heard.size(), 59u);
        EXPECT_EQ(heard.back(), 1);
        // The sixtieth tick reports 0 and stops the countdown on its own; ten more seconds add
        // nothing, so there are 60 values in all.
        Clock::advance(1);
        EXPECT_EQ(heard.back(), 0);
        EXPECT_FALSE(countdown.isRunning());
        Clock::advance(10);
        EXPECT_EQ(heard.size(), 60u);
        // Started again and stopped: nothing more is heard.
        countdown.start([&](int remaining) { heard.push_back(remaining); });
        // A restart ticks again from the start: three seconds give three more callbacks, 63 in
        // all.
        Clock::advance(3);
        EXPECT_EQ(heard.size(), 63u);
        // stop cancels the pending ticks, so five more seconds leave the count at 63.
        countdown.stop();
        Clock::advance(5);
        EXPECT_EQ(heard.size(), 63u);
        countdown.start([&](int remaining) { heard.push_back(remaining); });
    }
    // The owner went away: its timer went with it.
    Clock::advance(5);
    EXPECT_EQ(heard.size(), 63u);
}

TEST(AccountFormRules, TheRolePickerChoosesTheItemUnderTheTap) {
    // The height passed in is 0; the picker sizes itself from its three items as 10 + 3 × 50 =
    // 160. Item i starts at y 10 + 50·i, so item 1 starts at 60, and each item is 280 − 20 = 260
    // wide.
    CRoleSelector picker(CGRectMake(0, 0, 280, 0));
    ASSERT_EQ(picker.arItem().size(), 3u);
    EXPECT_EQ(picker.frame().size.height, 10 + 3 * 50);
    EXPECT_EQ(picker.selectedIndex(), 0u);
    EXPECT_TRUE(picker.arItem()[0]->selected());
    EXPECT_EQ(picker.arItem()[1]->frame().origin.y, 60);
    EXPECT_EQ(picker.arItem()[2]->frame().size.width, 260);
    EXPECT_EQ(picker.arItem()[1]->titleLabel()->text(), "业务经理");
    // y 75 lies inside item 1, which starts at 60, so that item becomes selected and item 0 is
    // cleared.
    picker.selectAtPoint(CGPoint{50, 75});
    EXPECT_EQ(picker.selectedIndex(), 1u);
    EXPECT_FALSE(picker.arItem()[0]->selected());
    EXPECT_TRUE(picker.arItem()[1]->selected());
    // Between two items: nothing changes.
    picker.selectAtPoint(CGPoint{50, 105});
    EXPECT_EQ(picker.selectedIndex(), 1u);
    picker.selectAtPoint(CGPoint{50, 130});
    EXPECT_EQ(picker.selectedIndex(), 2u);
    EXPECT_FALSE(picker.arItem()[1]->selected());
    // The picker gets a white background for the snapshot; a non-empty returned path is taken as
    // the image having been saved.
    picker.setBackgroundColor(UIColor::whiteColor());
    EXPECT_FALSE(Snapshot::save(picker, "role_picker").empty());
}

}  // namespace
