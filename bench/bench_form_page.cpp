// Creating the controls of a form page (CRichText::CreateRTCtrls) for pages of 2,000 and
// 4,000 edit controls, beside making as many plain views in a tree of the same shape (a root,
// a panel, its content view, one view per control). The definition is parsed once outside
// the loop; each iteration rebuilds the page's controls from the same model, as the form
// screen does when it recreates a page.
//
// "per_control" is the time per control; compare the two sizes to see that the cost stays
// linear, and the two kinds to see the cost of a control over a plain view. A release build
// on the development machine: 39 µs per control at 2,000 and 33 µs at 4,000 (linear), against
// 0.22 and 0.25 µs per plain view; a control is some ten views (its own, its row's cell, the
// title, value and separator), measured text and a table row.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CRichText.h"
#include "CRichTextParse.h"
#include "UIView.h"

namespace {

std::shared_ptr<CRichTextFrameAtt> pageOf(int controls) {
    std::string xml = "<f>";
    for (int i = 0; i < controls; ++i) {
        const std::string n = std::to_string(i);
        xml += "<e i=\"e" + n + "\" k=\"k" + n + "\" c=\"字段" + n + "\" vi=\"1\"/>";
    }
    xml += "</f>";
    CRichTextParse parser;
    return parser.Parse(xml, {});
}

void perControl(benchmark::State& state, int controls) {
    state.counters["per_control"] = benchmark::Counter(
        static_cast<double>(controls),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreateRTCtrls(benchmark::State& state) {
    const int controls = static_cast<int>(state.range(0));
    const auto model = pageOf(controls);
    auto page = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 480));
    page->setM_attribute(model);
    for (auto _ : state) {
        page->CreateRTCtrls();
        benchmark::DoNotOptimize(page->contentSize());
    }
    perControl(state, controls);
}
BENCHMARK(BM_CreateRTCtrls)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PlainViewsOfTheSameTree(benchmark::State& state) {
    const int controls = static_cast<int>(state.range(0));
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    for (auto _ : state) {
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 320, 40.0 * controls + 10));
        auto content = std::make_shared<UIView>(CGRectMake(10, 10, 300, 40.0 * controls));
        for (int i = 0; i < controls; ++i)
            content->addSubview(std::make_shared<UIView>(CGRectMake(0, 40.0 * i, 300, 40)));
        panel->addSubview(content);
        root->addSubview(panel);
        holder->addSubview(root);
        root->removeFromSuperview();
        benchmark::DoNotOptimize(root);
    }
    perControl(state, controls);
}
BENCHMARK(BM_PlainViewsOfTheSameTree)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
