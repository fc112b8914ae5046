#pragma once
// What the account forms share (the password change and reset, the registration, the demo
// sign-in and the trial application): the field checks as pure functions over the field
// texts, the edit limit of a field, the messages kept per row, the 60-tick countdown of the
// code buttons, the error strip under a row, the code button, the help link under the forms,
// the submit row of a group or a common table, the keyboard's inset, and the requests'
// answers carried to the main queue.
//
// Lengths are counted as the foundation counts them (UTF-16 units), so that a limit the
// field refuses and a length a check asks for never disagree. "All characters equal" is
// decided over composed characters, so a letter with a combining mark or an emoji with its
// modifier counts as one character.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Dispatch.h"
#include "Geometry.h"
#include "NSIndexPath.h"
#include "NSRange.h"

class CCommonTableView;
class CCommonTableViewCell;
class CGroupTableView;
class CGroupTableViewCell;
class NSError;
class CTimerBlock;
class UIButton;
class UIScrollView;
class UITableView;
class UIView;
struct Notification;

class AccountForm {
public:
    // The row layout of the forms: a row of 44, grown by the strip while it shows an error.
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kStripHeight = 22;
    static constexpr long kStripTag = 1000;
    static constexpr double kStripFade = 0.25;
    static constexpr const char* kHelpLinkText = "没有收到验证码？点击这里";
    static constexpr const char* kCodeButtonTitle = "获取验证码";
    static constexpr const char* kCodeSentTitle = "验证码申请已发出";
    static constexpr const char* kCodeSentMessage =
        "请耐心等待接收验证码短信，如果没有收到可在60秒后再次尝试发送。";

    // --- Text facts.
    // Only the ASCII digits 0-9, at least one.
    static bool isAllDigits(std::string_view text);
    // Length in UTF-16 units.
    static size_t length(std::string_view text);
    // Fewer than 6 composed characters, or all of them equal.
    static bool isSimplePassword(std::string_view text);
    // Whether replacing the range (UTF-16 units) of the text by the replacement leaves at
    // most `limit` UTF-16 units. A paste that would exceed it is refused whole.
    static bool acceptsEdit(std::string_view text, NSRange range, std::string_view replacement,
                            size_t limit);

    // --- Field checks: the first failing check's message, or empty when the text passes.
    // Password reset.
    static std::string resetAccountError(std::string_view account);
    static std::string resetCodeError(std::string_view code);
    static std::string resetNewPasswordError(std::string_view password);
    static std::string resetConfirmError(std::string_view confirm, std::string_view password);
    // Demo sign-in.
    static std::string quickMobileError(std::string_view mobile);
    static std::string quickCodeError(std::string_view code);
    // Trial application.
    static std::string trialMobileError(std::string_view mobile);
    static std::string trialCodeError(std::string_view code);
    static std::string trialNameError(std::string_view name);
    static std::string trialEmailError(std::string_view email);
    static std::string trialEnterpriseNameError(std::string_view name);
    // Password change: the message and the field to focus (0 old, 1 new, 2 confirmation).
    struct ChangeError {
        std::string message;
        int field = 0;
    };
    static std::optional<ChangeError> changePasswordError(std::string_view oldPassword,
                                                          std::string_view newPassword,
                                                          std::string_view confirmation,
                                                          std::string_view currentPassword);

    // Keeps the row's message, or drops the row's one when the message is empty. Answers
    // whether the row passes (no message).
    static bool keepRowError(std::map<int, std::string>& errors, int row,
                             const std::string& message);

    // --- Answers.
    // The server's message of a failure, or `fallback` when it gave none.
    static std::string serverMessageOr(const std::shared_ptr<NSError>& error,
                                       const std::string& fallback);
    // A request's answer, carried to the main queue and handed to the screen's method there
    // unless the screen went away meanwhile.
    template <class Screen, class... Params>
    static auto answerOnMain(std::weak_ptr<Screen> screen, void (Screen::*answered)(Params...)) {
        return [screen, answered](std::decay_t<Params>... values) {
            DispatchQueue::main()->async([screen, answered, values...] {
                if (auto me = screen.lock()) ((*me).*answered)(values...);
            });
        };
    }

    // --- Views.
    // The error strip of a row whose field part is `fieldHeight` high: shown (faded in),
    // retitled, or faded out and removed. Answers whether the strip came or went, that is
    // whether the row's height changes.
    static bool updateErrorStrip(UIView& cell, CGFloat fieldHeight, const std::string& message);
    // The same for a row of a form's table (none: nothing): the table makes room for the
    // strip or takes it back when the strip came or went.
    static void updateErrorStrip(const std::shared_ptr<CGroupTableView>& table,
                                 const std::shared_ptr<UIView>& cell, int row, CGFloat fieldHeight,
                                 const std::string& message);
    static void updateErrorStrip(const std::shared_ptr<CCommonTableView>& table,
                                 const std::shared_ptr<UIView>& cell, CGFloat fieldHeight,
                                 const std::string& message);
    // The strip's message now; empty without a strip (or while it fades out).
    static std::string errorStripText(UIView& cell);
    // The code button of the sign-in and the trial: white 12-point title on green, red
    // while highlighted, corner radius 5.
    static std::shared_ptr<UIButton> makeCodeButton();
    static std::shared_ptr<class UIColor> codeButtonColor();
    // The code button's title while it counts down after a code was sent.
    static std::string codeSentTitle(int seconds);
    // The code button taken back after its countdown: enabled, titled and coloured anew.
    static void restoreCodeButton(UIButton& button);
    // Tells the user the code is on its way and when another may be asked for.
    static void showCodeSent();
    // The footer with the help link: `height` high, the button inset 10, the last four
    // characters blue and underlined.
    static std::shared_ptr<UIView> helpLinkFooter(CGFloat width, CGFloat height,
                                                  std::function<void()> tap);
    // A button whose title is the text with the characters from `from` (UTF-16 index) on
    // underlined in the colour; the button answers to the whole text as its label.
    static std::shared_ptr<UIButton> underlinedButton(CGRect frame, const std::string& text,
                                                      size_t from, CGFloat fontSize,
                                                      std::shared_ptr<class UIColor> color);
    // The submit row of a group table: the title centred, white (0.8 disabled), on the blue
    // or the grey resizable background, selectable only while enabled.
    static void styleSubmitCell(CGroupTableViewCell& cell, const std::string& title, bool enabled);
    // The submit row of a common table: "提交" centred in white over a rounded background
    // `inset` in from the sides, dark blue while pressed; styleSubmitRow colours it.
    static std::shared_ptr<CCommonTableViewCell> makeSubmitRow(CGFloat width, CGFloat height,
                                                               CGFloat inset);
    // Blue while the form can be sent, light grey otherwise.
    static void styleSubmitRow(CCommonTableViewCell& cell, bool enabled);
    // The group table of a form: over the bounds, its content starting `top` down (below the
    // navigation bar) and scrolled to its start.
    static std::shared_ptr<CGroupTableView> groupTableBelowBar(CGRect bounds, CGFloat top);

    // --- Keyboard.
    // While the keyboard shows, the form's scroll view keeps its lower part above it: over the
    // keyboard's own animation the bottom inset becomes the keyboard's height and then
    // `reveal` runs (it scrolls the edited row into view). The animation holds the view
    // weakly, so a form closed meanwhile is left alone.
    static void insetAboveKeyboard(const Notification& notification,
                                   const std::shared_ptr<UIScrollView>& scrollView,
                                   std::function<void()> reveal);
    // The same for a table: the row of the first section is then scrolled into view.
    static void insetAboveKeyboard(const Notification& notification,
                                   const std::shared_ptr<UITableView>& table, int row,
                                   bool animated);
    // The same for a group table: the row at `path` is then scrolled into view.
    static void insetAboveKeyboard(const Notification& notification,
                                   const std::shared_ptr<CGroupTableView>& table,
                                   const NSIndexPath& path, bool animated);
    // The keyboard went: the bottom inset goes back to 0 over the same animation.
    static void clearKeyboardInset(const Notification& notification,
                                   const std::shared_ptr<UIScrollView>& scrollView);
    static void clearKeyboardInset(const Notification& notification,
                                   const std::shared_ptr<CGroupTableView>& table);
};

// The countdown of a code button: 60 ticks of a repeating 1.0 s timer on the main run loop.
// Each tick lowers the count and reports it; at 0 the timer is invalidated. Stopping (or
// destroying the owner) invalidates it at once, so no tick reaches a screen that went away.
class AccountCodeCountdown {
public:
    static constexpr int kSeconds = 60;
    using Tick = std::function<void(int remaining)>;

    AccountCodeCountdown() = default;
    ~AccountCodeCountdown();
    AccountCodeCountdown(const AccountCodeCountdown&) = delete;
    AccountCodeCountdown& operator=(const AccountCodeCountdown&) = delete;

    // Restarts at kSeconds; the tick hears every count from kSeconds - 1 down to 0.
    void start(Tick tick);
    void stop();
    bool isRunning() const;
    int remaining() const;

private:
    struct State {
        int remaining = 0;
        Tick tick;
    };
    std::shared_ptr<State> m_state;
    std::shared_ptr<CTimerBlock> m_timer;
};
