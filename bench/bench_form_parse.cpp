// Form definition reader: a definition of 2,000 controls (about 340 KB: edits, drop-downs
// with options, check groups, static texts, dates and buttons, in panels of ten, with data
// sources, expressions and a menu) read into a page, beside libxml2 reading the same text
// into a document alone (the same options, no page).
//
//   build/bench/bench_form_parse

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "CRichTextParse.h"

namespace {

// 2,000 controls in panels of ten make 200 panels. The panel loop below always writes a full
// panel, so kControls must stay a multiple of kPerPanel, or the last panel would run past
// kControls.
constexpr int kControls = 2000;
constexpr int kPerPanel = 10;

std::string control(int index) {
    const std::string n = std::to_string(index);
    const std::string common = " i=\"c" + n + "\" k=\"field" + n + "\" c=\"Field number " + n +
                               " of the store visit sheet" + "\" vi=\"$show" + n +
                               "# = 1\" rd=\"0\" na=\"1\"";
    // The six kinds repeat in turn. 2,000 = 6 × 333 + 2, so edits and drop-downs appear 334 times
    // each and the other four kinds 333 times.
    switch (index % 6) {
        case 0:
            return "<e" + common + " v=\"value " + n +
                   "\" m=\"40\" l=\"num\" onchange=\"menu:recalc\" focus=\"1\"/>";
        case 1:
            return "<s" + common + " in=\"0\" tv=\"A,1;B,2\"><o v=\"1\">First choice</o>" +
                   "<o v=\"2\">Second choice</o><o v=\"3\">Third choice</o></s>";
        case 2:
            return "<g" + common +
                   "><c c=\"Morning\"/><c c=\"Noon\" ch=\"0\"/><c c=\"Night\"/></g>";
        case 3:
            return "<w" + common + ">A static text explaining field " + n + " to the user</w>";
        case 4:
            return "<date" + common + " m=\"3\" l=\"yyyy-MM-dd HH:mm\" v=\"2026-12-12 10:00\"/>";
        default:
            return "<mb" + common + " pos=\"right\" onclick=\"menu:submit\"/>";
    }
}

std::string definition() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<f t=\"Benchmark\" i=\"B1\">";
    text +=
        "<data><ds i=\"d1\" tb=\"store\" op=\"3\" sql=\"select * from store where n tsf_gt "
        "{0}\"><p n=\"a\"/><p n=\"b\" io=\"o\"/></ds></data>";
    // Twenty page expressions, x0 to x19, each referring to one of the first twenty fields.
    for (int index = 0; index < 20; ++index)
        text += "<le i=\"x" + std::to_string(index) + "\">$field" + std::to_string(index) +
                "# + 1</le>";
    for (int first = 0; first < kControls; first += kPerPanel) {
        text += "<panel i=\"p" + std::to_string(first) + "\" vi=\"1\">";
        for (int index = first; index < first + kPerPanel; ++index) text += control(index);
        text += "</panel>\n";
    }
    text += "<menu><m i=\"submit\" c=\"Submit\" vi=\"1\"><s op=\"1\" c=\"Sending|5\"/></m></menu>";
    return text + "</f>";
}

// Built on the first call and kept in a function-local static, so both benchmarks read the very
// same text.
const std::string& text() {
    static const std::string value = definition();
    return value;
}

void BM_ParseDefinition(benchmark::State& state) {
    for (auto _ : state) {
        CRichTextParse parser;
        auto page = parser.Parse(text(), {});
        benchmark::DoNotOptimize(page);
    }
    // Counting iterations × text size as bytes processed makes the report show a throughput. The
    // "bytes" counter records the size of one definition, about 340 KB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
    state.counters["bytes"] = static_cast<double>(text().size());
}
BENCHMARK(BM_ParseDefinition)->Unit(benchmark::kMillisecond);

void BM_LibxmlReadMemory(benchmark::State& state) {
    for (auto _ : state) {
        // These libxml2 options drop whitespace-only text nodes, merge CDATA sections as plain
        // text and forbid network access. The document is freed inside the loop, so freeing is
        // timed as well.
        xmlDocPtr doc =
            xmlReadMemory(text().data(), static_cast<int>(text().size()), nullptr, nullptr,
                          XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_LibxmlReadMemory)->Unit(benchmark::kMillisecond);

}  // namespace
