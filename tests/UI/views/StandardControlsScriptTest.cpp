// A window of the standard controls driven by a host script as a person would: the choice
// controls' demonstration scrolled and tapped, two segmented controls, a switch and a round
// button.

#include "CRoundButton.h"
#include "CSegmentedControl.h"
#include "CSelectorGroup.h"
#include "CStaticSegmentedControl.h"
#include "CustomUISwitch.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "ViewsTestSupport.h"

namespace {

using StandardControlsScriptTest = ViewsTest;

// Each control's events are recorded by name, so the order in `heard` shows the order in which the
// script's taps reached the controls.
TEST_F(StandardControlsScriptTest, ATapThroughTheWindowOfControls) {
    auto demo = CSelectorGroup::testViewWithFrame(CGRectMake(0, 0, 320, 300));
    window->addSubview(demo);

    auto dates = std::make_shared<CSegmentedControl>(std::vector<std::string>{"日期", "时间"});
    // The control keeps the width it set for itself and is given only a position and a height of
    // 30.
    dates->setFrame(CGRectMake(10, 310, dates->frame().size.width, 30));
    window->addSubview(dates);
    auto options = std::make_shared<CStaticSegmentedControl>(
        std::vector<std::string>{"忘记密码", "注册", "体验"});
    options->setFrame(CGRectMake(10, 350, 300, 40));
    window->addSubview(options);
    auto uiSwitch = std::make_shared<CustomUISwitch>(CGRectMake(20, 410, 0, 0));
    uiSwitch->setAccessibilityLabel("switch");
    window->addSubview(uiSwitch);
    auto round = CRoundButton::buttonWithTitle("Round");
    round->setFrame(CGRectMake(100, 410, round->frame().size.width, 30));
    window->addSubview(round);

    std::vector<std::string> heard;
    // Registers an action on the control for the given events that pushes the control's name onto
    // `heard`. The lambda captures `heard` by reference, so it must outlive the script runs below.
    auto listen = [&heard, this](UIControl& control, const std::string& name, unsigned events) {
        control.addTarget(
            this,
            UIControlAction{"heard:",
                            [&heard, name](UIControl&, UIEvent*) { heard.push_back(name); }},
            events);
    };
    listen(*dates, "dates", UIControlEventValueChanged);
    listen(*options, "options", UIControlEventValueChanged);
    listen(*uiSwitch, "switch", UIControlEventValueChanged);
    listen(*round, "round", UIControlEventTouchUpInside);

    // Both drags move at 0.06 points a millisecond: 270 points in 4.5 seconds, then 210 points in
    // 3.5 seconds, for 480 points in all. Each drag is followed by a one-second wait.
    HostScriptResult result = HostScript::run(
        "snapshot \"standard_controls_window.png\"\n"
        "tap text \"时间\"\n"
        "tap text \"注册\"\n"
        "tap label \"switch\"\n"
        "wait 0.5\n"
        "tap text \"Round\"\n"
        "# Scroll the demonstration down to its image groups, slowly so that it stops (0.06\n"
        "# points a millisecond, under half the flick speed): 480 points in all.\n"
        "drag 160 290 to 160 20 steps 45 seconds 4.5\n"
        "wait 1\n"
        "drag 160 290 to 160 80 steps 35 seconds 3.5\n"
        "wait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The next tap and the offset checks need the demonstration to have stopped moving, or they
    // would see a position still changing.
    ASSERT_TRUE(waitForScrollRest());
    result = HostScript::run(
        "tap text \"test group\"\n"
        "wait 0.5\n"
        "snapshot \"standard_controls_window_scrolled.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // "时间" and "注册" are each the second title of their control, so both controls should select
    // index 1.
    EXPECT_EQ(dates->selectedSegmentIndex(), 1);
    EXPECT_EQ(options->selectedSegmentIndex(), 1);
    EXPECT_FALSE(uiSwitch->isOn());
    EXPECT_EQ(heard, (std::vector<std::string>{"dates", "options", "switch", "round"}));
    // The image groups (below the 500-point sign matrix) are in view.
    EXPECT_GT(demo->contentOffset().y, 440);
    // The window of 440 to 560 points lies around the 480 points dragged.
    EXPECT_LT(demo->contentOffset().y, 560);
    auto groups = HeadlessHost::findByClass<CSelectorGroup>(*demo);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front()->currentSelectedIndex(), 0u);
}

}  // namespace
