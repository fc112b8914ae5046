/*
 * Collects pieces shared by the reset, quick, trial and change-password forms. Validators answer
 * the first failing message, or an empty string when the input is valid. An error strip fades in
 * under a field's cell and fades out again. The verification code button comes with its countdown,
 * along with styled submit rows and insets that keep a field above the keyboard. Only the
 * countdown keeps state, which it shares with its timer through a weak pointer, so stopping or
 * destroying the countdown silences the timer.
 */
#include "AccountFormSupport.h"

#include "CAlertView.h"
#include "CCommonTableView.h"
#include "CCommonTableViewCell.h"
#include "CGroupTableView.h"
#include "CGroupTableViewCell.h"
#include "CTimerBlock.h"
#include "Keyboard.h"
#include "NSAttributedString.h"
#include "NSError.h"
#include "NSStringExtend.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "Text.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINotifications.h"
#include "UIScrollView.h"
#include "UITableView.h"

namespace {

// Checks run in the order given and the first true one wins, so earlier messages take precedence;
// when none fails the answer is empty.
std::string accountFormFirst(std::initializer_list<std::pair<bool, const char*>> checks) {
    for (const auto& [fails, message] : checks)
        if (fails) return message;
    return {};
}

}  // namespace

// Only ASCII digits count, and an empty text is not all digits: both "12a" and "" give false.
bool AccountForm::isAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Lengths are counted in UTF-16 units, the same units as the NSRange values that acceptsEdit and
// underlinedButton work with.
size_t AccountForm::length(std::string_view text) {
    return text::utf16Length(text);
}

// Fewer than six composed characters is simple, and so are six or more that are all the same, such
// as "aaaaaa"; "aaaaab" is not simple.
bool AccountForm::isSimplePassword(std::string_view text) {
    const auto characters = text::composedCharacterSequences(text);
    if (characters.size() < 6) return true;
    for (const auto& c : characters)
        if (c != characters.front()) return false;
    return true;
}

// The range is clamped to the current text before subtracting, so a range past the end removes
// nothing and cannot underflow. For example, a 10-unit text with range {8, 5} and a 3-unit
// replacement removes 2 and gives 10 - 2 + 3 = 11, accepted for a limit of 11.
bool AccountForm::acceptsEdit(std::string_view text, NSRange range, std::string_view replacement,
                              size_t limit) {
    const size_t current = length(text);
    const size_t start = std::min(range.location, current);
    const size_t removed = std::min(range.length, current - start);
    return current - removed + length(replacement) <= limit;
}

// The account must be at least 6 units long and all digits; "12345" gets the second message.
std::string AccountForm::resetAccountError(std::string_view account) {
    return accountFormFirst({{account.empty(), "请输入个人帐号"},
                             {length(account) < 6 || !isAllDigits(account), "帐号至少6位数字"}});
}

// The code must be exactly 6 units long and all digits.
std::string AccountForm::resetCodeError(std::string_view code) {
    return accountFormFirst({{code.empty(), "请输入验证码"},
                             {length(code) != 6 || !isAllDigits(code), "请输入6位验证码数字"}});
}

std::string AccountForm::resetNewPasswordError(std::string_view password) {
    const size_t n = length(password);
    const auto characters = text::composedCharacterSequences(password);
    // An empty text leaves allEqual true, but the empty check comes first. The length checks also
    // come before the sameness check, so "111" is reported as short rather than all equal.
    bool allEqual = true;
    for (const auto& c : characters)
        if (c != characters.front()) allEqual = false;
    // Six UTF-16 units may still be fewer than six characters (emoji, combined letters):
    // such a text is as short as one of five letters and is refused as short.
    return accountFormFirst({{password.empty(), "请输入新密码"},
                             {n < 6, "请输入至少6位密码"},
                             {n > 16, "密码格式不对，6-16位的数字字母"},
                             {allEqual, "密码不能全部相同"},
                             {characters.size() < 6, "请输入至少6位密码"}});
}

// The confirmation must match the password byte for byte.
std::string AccountForm::resetConfirmError(std::string_view confirm, std::string_view password) {
    return accountFormFirst(
        {{confirm.empty(), "请输入确认密码"}, {confirm != password, "两次填写的密码不一致"}});
}

// The length is only a lower bound and is checked before the digits: a 12-digit number passes,
// while an 11-unit text containing a letter gets the third message.
std::string AccountForm::quickMobileError(std::string_view mobile) {
    return accountFormFirst({{mobile.empty(), "请输入手机号码"},
                             {length(mobile) < 11, "请输入11位手机号码"},
                             {!isAllDigits(mobile), "请输入正确的手机号码"}});
}

// Only the length decides: any 6-unit text is accepted, and any other non-empty length gets the
// second message.
std::string AccountForm::quickCodeError(std::string_view code) {
    if (length(code) == 6) return {};
    return code.empty() ? "请输入验证码" : "请输入6位验证码数字";
}

// At least 11 units and all digits are required, so 10 digits fail.
std::string AccountForm::trialMobileError(std::string_view mobile) {
    return accountFormFirst(
        {{mobile.empty(), "请输入手机号码"},
         {length(mobile) <= 10 || !isAllDigits(mobile), "请输入正确的手机号码"}});
}

// Uses the same rules and messages as the reset form's code.
std::string AccountForm::trialCodeError(std::string_view code) {
    return resetCodeError(code);
}

std::string AccountForm::trialNameError(std::string_view name) {
    return name.empty() ? "请输入姓名" : "";
}

// The format check is left to NSStringExtend::isEmailString.
std::string AccountForm::trialEmailError(std::string_view email) {
    return accountFormFirst({{email.empty(), "请输入邮箱地址"},
                             {!NSStringExtend::isEmailString(email), "邮箱格式不对"}});
}

std::string AccountForm::trialEnterpriseNameError(std::string_view name) {
    return name.empty() ? "请输入企业名称" : "";
}

// The number that travels with each message is 0 for the current password's messages, 1 for an
// empty new password and 2 for the confirmation's. The current password is checked first, so a
// wrong one is reported even when the other fields are empty.
std::optional<AccountForm::ChangeError> AccountForm::changePasswordError(
    std::string_view oldPassword, std::string_view newPassword, std::string_view confirmation,
    std::string_view currentPassword) {
    if (oldPassword.empty()) return ChangeError{"请输入您的当前密码", 0};
    if (oldPassword != currentPassword) return ChangeError{"您的当前密码输入错误", 0};
    if (newPassword.empty()) return ChangeError{"请输入您的新密码", 1};
    if (confirmation.empty()) return ChangeError{"请再次输入您的新密码", 2};
    if (newPassword != confirmation) return ChangeError{"您两次输入的新密码不匹配", 2};
    return std::nullopt;
}

// Keeps one message per row and erases the row on an empty message; answers true when the row is
// now free of errors.
bool AccountForm::keepRowError(std::map<int, std::string>& errors, int row,
                               const std::string& message) {
    if (message.empty())
        errors.erase(row);
    else
        errors[row] = message;
    return message.empty();
}

// The error's domain is used as the server's text, and a null error or an empty domain falls back.
std::string AccountForm::serverMessageOr(const std::shared_ptr<NSError>& error,
                                         const std::string& fallback) {
    return error && !error->domain().empty() ? error->domain() : fallback;
}

// Answers true only when a strip is added or starts to fade, that is, when the cell's height may
// change. Retitling an existing strip, or clearing where there is none, answers false. The strip
// sits at y = fieldHeight, below the field, and is found again by kStripTag.
bool AccountForm::updateErrorStrip(UIView& cell, CGFloat fieldHeight, const std::string& message) {
    UIView* strip = cell.viewWithTag(kStripTag);
    if (!message.empty()) {
        if (strip) {
            // Every label inside the strip takes the new text.
            for (const auto& sub : strip->subviews())
                if (auto* label = dynamic_cast<UILabel*>(sub.get())) label->setText(message);
            return false;
        }
        const CGFloat width = cell.bounds().size.width;
        auto made = std::make_shared<UIView>(CGRectMake(0, fieldHeight, width, kStripHeight));
        made->setTag(kStripTag);
        made->setBackgroundColor(UIColor::colorWithWhite(0.95, 0.8));
        made->setAlpha(0);
        auto label = std::make_shared<UILabel>(CGRectMake(10, 0, width - 20, kStripHeight));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::redColor());
        label->setFont(UIFont::systemFontOfSize(12));
        label->setText(message);
        made->addSubview(label);
        cell.addSubview(made);
        // The fade holds only a weak pointer, so a strip removed in the meantime is not kept
        // alive.
        std::weak_ptr<UIView> weak = made;
        UIView::animateWithDuration(kStripFade, [weak] {
            if (auto s = weak.lock()) s->setAlpha(1);
        });
        return true;
    }
    if (!strip) return false;
    // The strip leaves the search by tag at once, so a new message in the meantime makes
    // a new strip instead of retitling the one that fades.
    strip->setTag(0);
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(strip->shared_from_this());
    // The removal waits for the fade-out's completion, and both blocks hold the strip only weakly.
    UIView::animateWithDuration(
        kStripFade,
        [weak] {
            if (auto s = weak.lock()) s->setAlpha(0);
        },
        [weak](bool) {
            if (auto s = weak.lock()) s->removeFromSuperview();
        });
    return true;
}

void AccountForm::updateErrorStrip(const std::shared_ptr<CGroupTableView>& table,
                                   const std::shared_ptr<UIView>& cell, int row,
                                   CGFloat fieldHeight, const std::string& message) {
    if (!cell) return;
    // When the height may change, the grouped table resizes just that row in section 0.
    if (updateErrorStrip(*cell, fieldHeight, message) && table)
        table->resizeRowsAtIndexPaths({NSIndexPath(0, row)}, UITableViewRowAnimation::Automatic,
                                      nullptr);
}

void AccountForm::updateErrorStrip(const std::shared_ptr<CCommonTableView>& table,
                                   const std::shared_ptr<UIView>& cell, CGFloat fieldHeight,
                                   const std::string& message) {
    if (!cell) return;
    // The common table gets an empty beginUpdates/endUpdates pair instead of a per-row resize.
    if (updateErrorStrip(*cell, fieldHeight, message) && table) {
        table->beginUpdates();
        table->endUpdates();
    }
}

// Answers the text of the first label in the cell's strip, or empty without a strip; a strip that
// is fading out has lost its tag and reads as empty.
std::string AccountForm::errorStripText(UIView& cell) {
    UIView* strip = cell.viewWithTag(kStripTag);
    if (!strip) return {};
    for (const auto& sub : strip->subviews())
        if (auto* label = dynamic_cast<UILabel*>(sub.get())) return label->text();
    return {};
}

std::shared_ptr<UIColor> AccountForm::codeButtonColor() {
    return UIColor::colorWithRed(122 / 255.0, 201 / 255.0, 114 / 255.0, 1);
}

// The button is made with the normal title, and restoreCodeButton brings back the same title and
// colour after a countdown.
std::shared_ptr<UIButton> AccountForm::makeCodeButton() {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(kCodeButtonTitle, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    button->setBackgroundColor(codeButtonColor());
    button->layer()->setCornerRadius(5);
    return button;
}

// For example, 42 gives "42秒,短信已发送".
std::string AccountForm::codeSentTitle(int seconds) {
    return std::to_string(seconds) + "秒,短信已发送";
}

void AccountForm::restoreCodeButton(UIButton& button) {
    button.setEnabled(true);
    button.setTitle(kCodeButtonTitle, UIControlStateNormal);
    button.setBackgroundColor(codeButtonColor());
}

void AccountForm::showCodeSent() {
    UIAlertViewExtend::showMessageWithTitle(kCodeSentTitle, kCodeSentMessage);
}

// from is a UTF-16 offset, and the tail from there to the end is coloured and underlined; a from
// at or past the end leaves the whole text plain. The label ignores touches so taps reach the
// button, and the accessibility label carries the plain text.
std::shared_ptr<UIButton> AccountForm::underlinedButton(CGRect frame, const std::string& text,
                                                        size_t from, CGFloat fontSize,
                                                        std::shared_ptr<UIColor> color) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setAccessibilityLabel(text);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setUserInteractionEnabled(false);
    auto attributed = NSMutableAttributedString::initWithString(text);
    const size_t total = text::utf16Length(text);
    if (from < total) {
        const NSRange tail = NSMakeRange(from, total - from);
        attributed->addAttribute(NSForegroundColorAttributeName, Value(color), tail);
        attributed->addAttribute(NSUnderlineStyleAttributeName, Value(NSUnderlineStyleSingle),
                                 tail);
    }
    label->setAttributedText(attributed);
    button->addSubview(label);
    return button;
}

std::shared_ptr<UIView> AccountForm::helpLinkFooter(CGFloat width, CGFloat height,
                                                    std::function<void()> tap) {
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    footer->setBackgroundColor(UIColor::clearColor());
    const std::string text = kHelpLinkText;
    const size_t total = text::utf16Length(text);
    // The last 4 UTF-16 units of kHelpLinkText are coloured and underlined as the link.
    auto button = underlinedButton(CGRectMake(10, 10, width - 20, height - 20), text, total - 4, 14,
                                   UIColorExtend::flatBlueColor());
    // The action is registered on the footer with the tap moved into it, and an empty tap does
    // nothing.
    button->addTarget(footer.get(),
                      UIControlAction{"help",
                                      [tap = std::move(tap)](UIControl&, UIEvent*) {
                                          if (tap) tap();
                                      }},
                      UIControlEventTouchUpInside);
    footer->addSubview(button);
    return footer;
}

void AccountForm::styleSubmitCell(CGroupTableViewCell& cell, const std::string& title,
                                  bool enabled) {
    UILabel* label = cell.titleLable();
    label->setText(title);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(enabled ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.8));
    // Cap insets of half the image size stretch only the centre, so the image's edges keep their
    // size at any cell size.
    auto image = UIImage::imageNamed(enabled ? "gtv_cell_bg_blue" : "contactheader");
    auto background = std::make_shared<UIImageView>(cell.bounds());
    if (image) {
        const CGSize s = image->size();
        background->setImage(image->resizableImageWithCapInsets(
            UIEdgeInsets{s.height / 2, s.width / 2, s.height / 2, s.width / 2}));
    }
    cell.setBackgroundView(background);
    // A disabled cell shows dimmed white text and cannot be selected.
    cell.setSelectable(enabled);
}

namespace {

std::shared_ptr<UIView> accountFormRoundedBackground(std::shared_ptr<UIColor> color) {
    auto view = std::make_shared<UIView>();
    view->setBackgroundColor(std::move(color));
    view->layer()->setCornerRadius(3);
    return view;
}

}  // namespace

// The insets pull the backgrounds in from both sides. The selected background is the darker blue,
// while styleSubmitRow sets the normal one.
std::shared_ptr<CCommonTableViewCell> AccountForm::makeSubmitRow(CGFloat width, CGFloat height,
                                                                 CGFloat inset) {
    auto submit = std::make_shared<CCommonTableViewCell>(0, "");
    submit->setFrame(CGRectMake(0, 0, width, height));
    submit->titleLable()->setText("提交");
    submit->titleLable()->setTextAlignment(NSTextAlignment::Center);
    submit->titleLable()->setFont(UIFont::systemFontOfSize(16));
    submit->titleLable()->setTextColor(UIColor::whiteColor());
    submit->titleLable()->setBackgroundColor(UIColor::clearColor());
    submit->setBackgroundViewEdgeInsets(UIEdgeInsets{0, inset, 0, inset});
    submit->setSelectedBackgroundView(
        accountFormRoundedBackground(UIColorExtend::colorWithHex(0x2980B9)));
    return submit;
}

void AccountForm::styleSubmitRow(CCommonTableViewCell& cell, bool enabled) {
    cell.setBackgroundView(accountFormRoundedBackground(
        enabled ? UIColorExtend::colorWithHex(0x3498DB) : UIColor::lightGrayColor()));
}

// Content starts below a bar of height top, which the inset reserves and the offset -top scrolls
// to; a top of 64 gives an inset of 64 and an offset of -64.
std::shared_ptr<CGroupTableView> AccountForm::groupTableBelowBar(CGRect bounds, CGFloat top) {
    auto table = std::make_shared<CGroupTableView>(bounds);
    table->scrollView()->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    table->scrollView()->setContentOffset(CGPoint{0, -top});
    return table;
}

namespace {

// The duration comes from the keyboard notification so the inset moves with the keyboard. The
// after block runs inside the animation block, so a scroll it starts is animated with it.
void accountFormAnimateBottomInset(const Notification& notification,
                                   const std::shared_ptr<UIScrollView>& scrollView, CGFloat bottom,
                                   std::function<void()> after) {
    if (!scrollView) return;
    const double duration =
        notification.userInfo.get(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    std::weak_ptr<UIScrollView> weak = scrollView;
    UIView::animateWithDuration(duration, [weak, bottom, after = std::move(after)] {
        auto view = weak.lock();
        if (!view) return;
        UIEdgeInsets insets = view->contentInset();
        insets.bottom = bottom;
        view->setContentInset(insets);
        if (after) after();
    });
}

}  // namespace

void AccountForm::insetAboveKeyboard(const Notification& notification,
                                     const std::shared_ptr<UIScrollView>& scrollView,
                                     std::function<void()> reveal) {
    // The bottom inset becomes the full height of the keyboard's end frame.
    const CGRect keyboard =
        keyboardFrameFromValue(notification.userInfo.get(UIKeyboardFrameEndUserInfoKey));
    accountFormAnimateBottomInset(notification, scrollView, keyboard.size.height,
                                  std::move(reveal));
}

void AccountForm::insetAboveKeyboard(const Notification& notification,
                                     const std::shared_ptr<UITableView>& table, int row,
                                     bool animated) {
    std::weak_ptr<UITableView> weak = table;
    // The row is in section 0, and ScrollPosition None scrolls only as far as needed to make it
    // visible.
    insetAboveKeyboard(notification, table, [weak, row, animated] {
        if (auto t = weak.lock())
            t->scrollToRowAtIndexPath(NSIndexPath(0, row), UITableViewScrollPosition::None,
                                      animated);
    });
}

void AccountForm::insetAboveKeyboard(const Notification& notification,
                                     const std::shared_ptr<CGroupTableView>& table,
                                     const NSIndexPath& path, bool animated) {
    if (!table) return;
    std::weak_ptr<CGroupTableView> weak = table;
    insetAboveKeyboard(notification, table->scrollView(), [weak, path, animated] {
        if (auto t = weak.lock()) t->scrollToIndexPath(path, animated);
    });
}

// Sets the bottom inset back to 0 over the keyboard's duration, with no follow-up.
void AccountForm::clearKeyboardInset(const Notification& notification,
                                     const std::shared_ptr<UIScrollView>& scrollView) {
    accountFormAnimateBottomInset(notification, scrollView, 0, {});
}

void AccountForm::clearKeyboardInset(const Notification& notification,
                                     const std::shared_ptr<CGroupTableView>& table) {
    if (table) clearKeyboardInset(notification, table->scrollView());
}

// --- AccountCodeCountdown ------------------------------------------------------------------

AccountCodeCountdown::~AccountCodeCountdown() {
    // Stopping here invalidates the timer and drops the tick, so no tick reaches an owner that is
    // gone.
    stop();
}

// Starting again stops any running countdown first, so only one timer ticks, and each start gets a
// fresh state. The timer holds the state weakly, so once stop drops m_state, the next fire finds
// no state and invalidates itself.
void AccountCodeCountdown::start(Tick tick) {
    stop();
    m_state = std::make_shared<State>();
    m_state->remaining = kSeconds;
    m_state->tick = std::move(tick);
    std::weak_ptr<State> weak = m_state;
    m_timer = CTimerBlock::initTimerWithTimeInterval(1.0, true, [weak](CTimerBlock& timer) {
        auto state = weak.lock();
        if (!state || state->remaining <= 0) {
            timer.invalidate();
            return;
        }
        // The tick hears the seconds left after the decrement. With kSeconds of 60, the first fire
        // gives 59 and the last gives 0, by which time the timer has already been invalidated.
        --state->remaining;
        const int left = state->remaining;
        if (left <= 0) timer.invalidate();
        // The tick may stop or restart the countdown; it works on a copy.
        auto tick = state->tick;
        if (tick) tick(left);
    });
    // The first fire comes a full second after start, so the first tick does not arrive at once.
    m_timer->setFireDateFromNowToTimeInterval(1.0, RunLoop::main());
}

void AccountCodeCountdown::stop() {
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
    // The tick is cleared as well, so a state still held by a fire in progress calls nothing more.
    if (m_state) m_state->tick = nullptr;
    m_state.reset();
}

// Running means a state with seconds left; after the last tick or a stop it is false.
bool AccountCodeCountdown::isRunning() const {
    return m_state && m_state->remaining > 0;
}

int AccountCodeCountdown::remaining() const {
    return m_state ? m_state->remaining : 0;
}
