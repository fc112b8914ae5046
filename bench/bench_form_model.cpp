// Form page model: on a page of 2,000 controls (panels of ten edits under the root view, every
// control with a key of its own), the sheet's key/value list and 2,000 look-ups by key, beside
// a hash map from the same keys to the same values looked up 2,000 times.
//
//   build/bench/bench_form_model

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextFrameAtt.h"

namespace {

constexpr int kControls = 2000;
constexpr int kPerPanel = 10;

std::string keyOf(int index) {
    return "field" + std::to_string(index);
}

std::shared_ptr<CRichTextFrameAtt> makePage() {
    auto page = std::make_shared<CRichTextFrameAtt>();
    auto top = std::make_shared<CRichTextCtrlAttList>();
    for (int first = 0; first < kControls; first += kPerPanel) {
        auto panel = CPanelRTAtt::make();
        for (int index = first; index < first + kPerPanel; ++index) {
            auto edit = std::make_shared<CEditRTAtt>();
            edit->setM_nCtrltype(kRTCtrlEdit);
            edit->setM_szKey(keyOf(index));
            edit->setM_szText("value " + std::to_string(index));
            panel->m_arCtrlatt()->push_back(edit);
        }
        panel->contentViewRTAtt()->setArChildCtrlAtts(panel->m_arCtrlatt());
        top->push_back(panel);
    }
    auto root = std::make_shared<CViewRTAtt>();
    root->setArChildCtrlAtts(top);
    page->setRootViewRTAtt(root);
    root->setM_frameatt(page);
    return page;
}

// The keys in a spread order, so that look-ups reach every part of the page.
std::vector<std::string> lookupKeys() {
    std::vector<std::string> keys;
    keys.reserve(kControls);
    for (int i = 0; i < kControls; ++i) keys.push_back(keyOf((i * 7919) % kControls));
    return keys;
}

void BM_SheetKeyValueList(benchmark::State& state) {
    const auto page = makePage();
    for (auto _ : state) {
        auto sheet = page->GetAllKeyValueForSheet(true, true);
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(BM_SheetKeyValueList)->Unit(benchmark::kMillisecond);

void BM_GetValueFromKey2000(benchmark::State& state) {
    const auto page = makePage();
    const auto keys = lookupKeys();
    for (auto _ : state) {
        for (const auto& key : keys) {
            auto value = page->GetValueFromKey(key);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_GetValueFromKey2000)->Unit(benchmark::kMillisecond);

void BM_HashMapLookup2000(benchmark::State& state) {
    std::unordered_map<std::string, std::string> values;
    for (int index = 0; index < kControls; ++index) {
        values.emplace(keyOf(index), "value " + std::to_string(index));
    }
    const auto keys = lookupKeys();
    for (auto _ : state) {
        for (const auto& key : keys) {
            const auto found = values.find(key);
            std::optional<std::string> value;
            if (found != values.end()) value = found->second;
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_HashMapLookup2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
