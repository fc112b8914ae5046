#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EventTestSupport.h"
#include "HostScript.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UITextField.h"

namespace {

// The first case's "tap 1 2" lands inside the button's 50x50 frame, so taps staying 0 and an empty
// log show that a script with a mistake on a later line runs none of its steps.
TEST_F(EventTest, ScriptsWithMistakesDoNothingAndNameTheLine) {
    struct Case {
        const char* script;
        size_t line;
        const char* message;
    };
    const Case cases[] = {
        {"tap 1 2\njump 3 4", 2, "line 2: unknown step \"jump\""},
        {"tap label Save", 1, "line 1: expected an accessibility label in double quotes"},
        {"tap text \"OK", 1, "line 1: a quoted text is not closed"},
        {"# comment\n\ntap 10", 3, "line 3: expected the point's y"},
        {"wait -1", 1, "line 1: a time cannot be negative"},
        {"wait for 10 10", 1, "line 1: expected label, text or tag"},
        {"drag 1 1 to 2 2 steps 0", 1, "line 1: steps must be 1 to 10000"},
        {"tap 1 2 3", 1, "line 1: unexpected \"3\" at the end"},
        {"swipe 1 1 2 2", 1, "line 1: expected \"to\""},
    };
    int taps = 0;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 50, 50));
    button->addTarget(this, {"tap", [&](UIControl&, UIEvent*) { ++taps; }},
                      UIControlEventTouchUpInside);
    window->addSubview(button);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Run with the script alone: no snapshot directory is given.
        const auto result = HostScript::run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(result.log.empty());
    }
    EXPECT_EQ(taps, 0);
}

// The tap starts a one-second timer that adds the "status" label, so the wait step must let the
// clock run for up to 3 seconds until that view appears.
TEST_F(EventTest, AScriptTapsWaitsAndSnapshotsLikeAPerson) {
    TempDir dir;
    auto label = std::make_shared<UILabel>(CGRectMake(10, 300, 200, 30));
    label->setText("Ready");
    window->addSubview(label);
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(CGRectMake(10, 10, 120, 44));
    button->setTitle("Load", UIControlStateNormal);
    window->addSubview(button);
    std::shared_ptr<Timer> timer;
    button->addTarget(this,
                      {"load",
                       [&](UIControl&, UIEvent*) {
                           label->setText("Loading");
                           // The answer comes a second later.
                           timer = Timer::scheduled(1.0, false, [&](Timer&) {
                               auto done = std::make_shared<UILabel>(CGRectMake(10, 350, 200, 30));
                               done->setText("Done");
                               done->setAccessibilityLabel("status");
                               window->addSubview(done);
                           });
                       }},
                      UIControlEventTouchUpInside);
    // The third argument is the directory the snapshot path resolves against; the path's
    // subdirectory and space show up in the file checked at the end.
    const auto result = HostScript::run(
        "# load the list\n"
        "tap text \"Load\"\n"
        "wait for label \"status\" timeout 3\n"
        "snapshot \"shots/after load.png\"\n",
        nullptr, dir.str());
    ASSERT_TRUE(result.ok) << result.message;
    // The label keeps the handler's "Loading" because the timer adds a separate view rather than
    // changing this one.
    EXPECT_EQ(label->text(), "Loading");
    // Three entries, one each for the tap, the wait and the snapshot; the comment line logs
    // nothing.
    ASSERT_EQ(result.log.size(), 3u);
    EXPECT_EQ(result.log[0], "2: tap text \"Load\"");
    EXPECT_EQ(result.log[1], "3: found label \"status\"");
    EXPECT_TRUE(std::filesystem::exists(dir / "shots/after load.png"));
}

TEST_F(EventTest, AScriptClearsAFilledFieldBeforeTyping) {
    // A field that a previous session filled, as a saved account is.
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 200, 30));
    field->setAccessibilityLabel("account");
    field->setText("13800138001");
    window->addSubview(field);
    // Without "clear" the typed text would go into a field that already holds "13800138001"; with
    // it the field ends up holding exactly the typed value.
    const auto result = HostScript::run("tap label \"account\"\nclear\ntype \"13800138002\"");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "13800138002");
    EXPECT_EQ(result.log.back(), "3: type \"13800138002\"");
    // Ends the editing that the scripted tap started.
    field->resignFirstResponder();
}

TEST_F(EventTest, AScriptStopsAtTheFirstStepThatFails) {
    struct Case {
        const char* script;
        const char* message;
        size_t done;
    };
    const Case cases[] = {
        {"tap 5 5\ntap text \"Nowhere\"\ntap 5 5", "line 2: no view shows with text \"Nowhere\"",
         1},
        {"type \"hello\"",
         "line 1: nothing takes typed text: no text field or text view is editing", 0},
        {"wait for tag 99 timeout 0.2", "line 1: no view showed with tag 99 in time", 0},
        {"clear", "line 1: nothing to clear: no text field or text view is editing", 0},
    };
    // "type" and "clear" fail when nothing is editing; the tag wait fails only after its
    // 0.2-second timeout runs out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto result = HostScript::run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.log.size(), c.done);
    }
}

TEST_F(EventTest, ScriptFilesRunWithSnapshotsBesideThem) {
    TempDir dir;
    auto drags = std::make_shared<LoggingView>(log, "pad", CGRectMake(0, 0, 320, 480));
    window->addSubview(drags);
    {
        // The stream is a temporary, destroyed at the end of the statement, so the file is written
        // and closed before runFile reads it.
        std::ofstream(dir / "steps.txt") << "drag 10 10 to 10 100 steps 3 seconds 0.3\n"
                                            "longpress 20 20 0.1\nsnapshot \"pad.png\"\n";
    }
    const auto result = HostScript::runFile((dir / "steps.txt").string());
    ASSERT_TRUE(result.ok) << result.message;
    // The drag with steps 3 gives three moves between its began and ended; the long press gives
    // only began and ended.
    EXPECT_EQ(log, (EventLog{"pad began", "pad moved", "pad moved", "pad moved", "pad ended",
                             "pad began", "pad ended"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "pad.png"));
    // A file that does not exist fails rather than running as an empty script.
    EXPECT_FALSE(HostScript::runFile((dir / "missing.txt").string()).ok);
}

}  // namespace

namespace {

// Actions are registered outside any script and shared by every later run, so the test removes
// both at the end.
TEST_F(EventTest, AScriptSendsTheApplicationAwayAndBackAndPerformsRegisteredActions) {
    auto app = UIApplication::sharedApplication();
    int performed = 0;
    HostScript::registerAction("count", [&] {
        ++performed;
        return true;
    });
    HostScript::registerAction("refuse", [] { return false; });
    auto result = HostScript::run("background\nforeground\nperform \"count\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.log,
              (std::vector<std::string>{"1: background", "2: foreground", "3: perform \"count\""}));
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
    // A script that only sends the app away leaves it in the background; enterForeground restores
    // the active state for the next run.
    result = HostScript::run("background\n");
    EXPECT_EQ(app->applicationState(), UIApplicationState::Background);
    app->enterForeground();
    result = HostScript::run("perform \"refuse\"\n");
    EXPECT_EQ(result.message, "line 1: the action \"refuse\" could not act");
    result = HostScript::run("perform \"missing\"\n");
    EXPECT_EQ(result.message, "line 1: no action \"missing\" is registered");
    // Registering nullptr removes the action, so "perform \"count\"" then fails like an unknown
    // name.
    HostScript::registerAction("count", nullptr);
    HostScript::registerAction("refuse", nullptr);
    result = HostScript::run("perform \"count\"\n");
    EXPECT_FALSE(result.ok);
    // A step that takes no arguments still rejects trailing words.
    result = HostScript::run("background now\n");
    EXPECT_EQ(result.message, "line 1: unexpected \"now\" at the end");
}

}  // namespace

namespace {

// The colour of a snapshot's pixel at a window point (the snapshot at scale 1).
RGBA8 snapshotPixel(const std::string& path, CGPoint at) {
    auto image = UIImage::imageWithContentsOfFile(path);
    if (!image || !image->cgImage()) return {};
    // Pixels per window point, from the image width over the 320-point window: a 640-pixel-wide
    // image gives 2, so window point (160, 200) reads pixel (320, 400).
    const double scale = image->cgImage()->width() / 320.0;
    return image->cgImage()->pixelAt(int(at.x * scale), int(at.y * scale));
}

}  // namespace

TEST_F(EventTest, ASnapshotShowsTheAlertsAndTheKeyboardOverTheWindow) {
    ManualClockScope clock;
    TempDir dir;
    window->setBackgroundColor(UIColor::redColor());
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    window->addSubview(field);
    // The plain window: red where the alert's box and the keyboard's keys will be.
    ASSERT_TRUE(HostScript::run("snapshot \"plain.png\"", nullptr, dir.str()).ok);
    // middle is the centre of the 320x480 window, where the alert's box sits; keys is 100 points
    // above its bottom edge, inside the keyboard.
    const CGPoint middle{160, 200}, keys{160, 480 - 100};
    // High red with low green is the plain red background, the baseline the later snapshots are
    // compared against.
    EXPECT_GT(snapshotPixel(dir.str() + "/plain.png", middle).red, 200);
    EXPECT_LT(snapshotPixel(dir.str() + "/plain.png", middle).green, 50);

    // A wrong password: the alert's white box in the middle, the window dimmed around it.
    auto alert =
        std::make_shared<UIAlertView>("登录失败", "密码错误", std::weak_ptr<UIAlertViewDelegate>(),
                                      "确定", std::vector<std::string>{});
    alert->show();
    ASSERT_TRUE(HostScript::run("snapshot \"alert.png\"", nullptr, dir.str()).ok);
    const RGBA8 box = snapshotPixel(dir.str() + "/alert.png", middle);
    // High green cannot come from the red background, so it shows the box drawn over it.
    EXPECT_GT(box.green, 200) << "the alert's box is missing";
    const RGBA8 dimmed = snapshotPixel(dir.str() + "/alert.png", {5, 5});
    // The corner is dimmed: darker than the plain red, yet still redder than green, so the window
    // shows through the overlay.
    EXPECT_LT(dimmed.red, 200);
    EXPECT_GT(dimmed.red, dimmed.green);
    alert->tapButtonAtIndex(0);
    // Runs the loop for a second so the alert's dismissal finishes before the keyboard snapshot.
    RunLoop::main().runFor(1);

    // Editing: the keyboard covers the bottom of the window.
    field->becomeFirstResponder();
    RunLoop::main().runFor(1);
    ASSERT_TRUE(HostScript::run("snapshot \"keyboard.png\"", nullptr, dir.str()).ok);
    const RGBA8 key = snapshotPixel(dir.str() + "/keyboard.png", keys);
    // Passes when the sampled pixel is anything other than the window's red.
    EXPECT_FALSE(key.red > 200 && key.green < 50) << "the keyboard is missing";
    field->resignFirstResponder();
    // Lets the keyboard's hiding finish before the snapshots are copied and the test ends.
    RunLoop::main().runFor(1);
    // Kept for people to look at.
    std::filesystem::copy_file(dir.str() + "/alert.png",
                               Snapshot::directory() + "/script_alert_over_window.png",
                               std::filesystem::copy_options::overwrite_existing);
    // Copied under the shared snapshot directory because the temporary directory holding the
    // originals does not outlive the test.
    std::filesystem::copy_file(dir.str() + "/keyboard.png",
                               Snapshot::directory() + "/script_keyboard_over_window.png",
                               std::filesystem::copy_options::overwrite_existing);
}
