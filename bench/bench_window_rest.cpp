// The desktop window at rest and at work, on the display in $DISPLAY (skipped without one).
// The screen is 100 rounded, bordered cells with a label each on a white window, as a tile
// screen has.
//
// AtRest: the window host's loop (waitForWork, then pump) on a screen where nothing changes,
// each wait at most 50 ms: "frames" is frames drawn per pass (0 at rest) and "core_percent"
// the process's CPU time over the real time, in percent of one core.
// OneChangedFrame: one small change per pass, and the frame it draws: the cost of a frame
// ("core_percent_at_60fps" is what drawing every frame at 60 per second would cost, as the
// host did before it drew only changes).
// Animation: a one-second fade running for ever: frames drawn per second of real time. It
// runs first on a fresh heap and again after OneChangedFrame (AnimationAfterChangedFrame), as
// what the allocator gave back between frames decides how many pages a frame touches anew.
// Spinner: a turning activity indicator on the screen, at its own pace on the real clock:
// "core_percent" is what it costs while it turns.
// Caret: a focused text field at rest, its caret blinking at its own pace on the real clock
// (the simulated keyboard up, the wait capped as while a field is edited): "core_percent" is
// what the blinking field costs.
//
// Every benchmark reports "cpu_ms_per_frame" (the process's CPU time per frame drawn) and
// "minor_faults_per_frame" (pages the kernel had to map in, per frame; per pass at rest).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "CAAnimation.h"
#include "CALayer.h"
#include "DesktopWindow.h"
#include "Keyboard.h"
#include "UIActivityIndicatorView.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UITextField.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {

DesktopWindow* host() {
    static std::unique_ptr<DesktopWindow> window = DesktopWindow::open("bench_window_rest");
    return window.get();
}

struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> probe;

    Screen() {
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        for (int i = 0; i < 100; ++i) {
            const double x = (i % 5) * 64.0, y = (i / 5) * 24.0;
            auto cell = std::make_shared<UIView>(CGRectMake(x + 1, y + 1, 62, 22));
            cell->setBackgroundColor(UIColor::colorWithRed(0.9, 0.95, 1.0 - (i % 7) * 0.05, 1));
            cell->layer()->setCornerRadius(4);
            cell->layer()->setBorderWidth(1);
            cell->layer()->setBorderColor(CGColor{0.6, 0.6, 0.7, 1});
            auto label = std::make_shared<UILabel>(CGRectMake(3, 2, 56, 18));
            label->setText((i % 2 ? "客户 " : "Item ") + std::to_string(i));
            label->setFont(UIFont::systemFontOfSize(12));
            label->setTextAlignment(NSTextAlignment::Center);
            cell->addSubview(label);
            window->addSubview(cell);
        }
        probe = std::make_shared<UIView>(CGRectMake(0, 470, 4, 4));
        probe->setBackgroundColor(UIColor::redColor());
        window->addSubview(probe);
        window->makeKeyAndVisible();
    }
    ~Screen() { window->setHidden(true); }
};

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double realSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pumps until a pump draws nothing.
void settle(DesktopWindow& window) {
    for (int i = 0; i < 20; ++i) {
        const int before = window.framesDrawn();
        window.pump();
        if (window.framesDrawn() == before) return;
    }
}

// The process's CPU time and page faults from its making to report(), per frame drawn.
class FrameCost {
public:
    explicit FrameCost(DesktopWindow& window)
        : m_window(window),
          m_frames(window.framesDrawn()),
          m_cpu(processCpuSeconds()),
          m_faults(minorFaults()) {}
    void report(benchmark::State& state) const {
        const int frames = m_window.framesDrawn() - m_frames;
        const double per = frames > 0 ? double(frames) : double(state.iterations());
        state.counters["cpu_ms_per_frame"] = 1000 * (processCpuSeconds() - m_cpu) / per;
        state.counters["minor_faults_per_frame"] = double(minorFaults() - m_faults) / per;
    }

private:
    DesktopWindow& m_window;
    int m_frames;
    double m_cpu;
    long m_faults;
};

// The window host, or none when there is no display (the benchmark is then skipped).
DesktopWindow* hostOrSkip(benchmark::State& state) {
    DesktopWindow* window = host();
    if (!window) state.SkipWithError("no display");
    return window;
}

void BM_AtRest(benchmark::State& state) {
    DesktopWindow* window = hostOrSkip(state);
    if (!window) return;
    Screen screen;
    settle(*window);
    const int frames = window->framesDrawn();
    const FrameCost cost(*window);
    const double cpu = processCpuSeconds(), real = realSeconds();
    for (auto _ : state) {
        window->waitForWork(0.05);
        window->pump();
    }
    state.counters["frames"] = double(window->framesDrawn() - frames) / double(state.iterations());
    state.counters["core_percent"] = 100 * (processCpuSeconds() - cpu) / (realSeconds() - real);
    cost.report(state);
}

void BM_OneChangedFrame(benchmark::State& state) {
    DesktopWindow* window = hostOrSkip(state);
    if (!window) return;
    Screen screen;
    settle(*window);
    const int frames = window->framesDrawn();
    const FrameCost cost(*window);
    const double cpu = processCpuSeconds();
    double x = 0;
    for (auto _ : state) {
        x = x > 300 ? 0 : x + 1;
        screen.probe->setFrame(CGRectMake(x, 470, 4, 4));
        window->pump();
    }
    const double perFrame = (processCpuSeconds() - cpu) / double(state.iterations());
    state.counters["frames"] = double(window->framesDrawn() - frames) / double(state.iterations());
    state.counters["core_percent_at_60fps"] = 100 * 60 * perFrame;
    cost.report(state);
}

void BM_Animation(benchmark::State& state) {
    DesktopWindow* window = hostOrSkip(state);
    if (!window) return;
    Screen screen;
    settle(*window);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.2);
    fade->setDuration(1);
    fade->setRepeatCount(1e9);
    screen.probe->layer()->addAnimation(fade, "fade");
    const int frames = window->framesDrawn();
    const FrameCost cost(*window);
    for (auto _ : state) {
        window->waitForWork();
        window->pump();
    }
    screen.probe->layer()->removeAllAnimations();
    state.counters["fps"] =
        benchmark::Counter(double(window->framesDrawn() - frames), benchmark::Counter::kIsRate);
    cost.report(state);
}

void BM_AnimationAfterChangedFrame(benchmark::State& state) {
    BM_Animation(state);
}

// Two seconds of the window host's loop, however often it wakes meanwhile: "core_percent" and
// "fps" over that time.
void runForTwoSeconds(benchmark::State& state, DesktopWindow& window) {
    const int frames = window.framesDrawn();
    const FrameCost cost(window);
    const double cpu = processCpuSeconds(), real = realSeconds();
    for (auto _ : state) {
        const double end = realSeconds() + 2;
        while (realSeconds() < end) {
            window.waitForWork(end - realSeconds());
            window.pump();
        }
    }
    const double seconds = realSeconds() - real;
    state.counters["core_percent"] = 100 * (processCpuSeconds() - cpu) / seconds;
    state.counters["fps"] = double(window.framesDrawn() - frames) / seconds;
    cost.report(state);
}

void BM_Spinner(benchmark::State& state) {
    DesktopWindow* window = hostOrSkip(state);
    if (!window) return;
    Screen screen;
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    spinner->setCenter(CGPointMake(160, 300));
    screen.window->addSubview(spinner);
    spinner->startAnimating();
    settle(*window);
    runForTwoSeconds(state, *window);
    spinner->stopAnimating();
}

void BM_Caret(benchmark::State& state) {
    DesktopWindow* window = hostOrSkip(state);
    if (!window) return;
    Screen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 490, 280, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setText("客户 Item 42");
    screen.window->addSubview(field);
    field->becomeFirstResponder();
    // The keyboard comes up first.
    const double up = realSeconds() + 1;
    while (realSeconds() < up) {
        window->waitForWork(up - realSeconds());
        window->pump();
    }
    runForTwoSeconds(state, *window);
    field->resignFirstResponder();
    Keyboard::shared().reset();
    settle(*window);
}

BENCHMARK(BM_AtRest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_Animation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
BENCHMARK(BM_OneChangedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnimationAfterChangedFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(120);
BENCHMARK(BM_Spinner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Caret)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
