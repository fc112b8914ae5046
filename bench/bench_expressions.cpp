// Form expressions: 100,000 mixed expressions compiled and evaluated (infix arithmetic with
// key references, comparisons joined by and/or, brace statements and flat value texts),
// beside the floor of any evaluator that carries numbers as text: reading the same operands
// with strtof and printing one "%f" result per operator.
//
//   build/bench/bench_expressions

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CRichTextLogicExpress.h"

namespace {

// The number of generated expressions, and of keys k0..k9 that they reference.
constexpr int kExpressions = 100000;
constexpr int kKeys = 10;

// Selects which evaluator entry point an expression goes through in
// BM_Expressions_CompileAndEvaluate.
enum class Kind { Infix, Statement, ValueText };

struct Expression {
    Kind kind;
    std::string text;
    std::vector<std::string> operands;  // the numbers it reads, as the keys give them
    // How many results the floor benchmark prints for this expression.
    int operators;
};

// Key k's value text is 3k + 1 followed by ".5", so k0 is "1.5" and k9 is "28.5".
std::string keyValue(int key) {
    return std::to_string(key * 3 + 1) + ".5";
}

// The list is built once, on first use, with a fixed-seed generator, so both benchmarks read the
// same list. Cycling on i mod 4 gives 25,000 expressions of each of the four shapes.
const std::vector<Expression>& expressions() {
    static const std::vector<Expression> all = [] {
        std::mt19937 random(29);
        std::uniform_int_distribution<int> key(0, kKeys - 1);
        std::uniform_int_distribution<int> number(1, 999);
        std::vector<Expression> list;
        list.reserve(kExpressions);
        for (int i = 0; i < kExpressions; ++i) {
            const int a = key(random), b = key(random), n = number(random), m = number(random);
            // Key references are written $k<n>#; a and b may name the same key.
            const std::string ka = "$k" + std::to_string(a) + "#";
            const std::string kb = "$k" + std::to_string(b) + "#";
            const std::string sn = std::to_string(n), sm = std::to_string(m);
            const std::vector<std::string> four{keyValue(a), sn, keyValue(b), sm};
            switch (i % 4) {
                case 0:
                    // For example, with a 2, n 7, b 5 and m 9 this gives "$k2#*7+($k5#-9)/4", with
                    // operands 7.5, 7, 16.5, 9, 4 and four operators.
                    list.push_back({Kind::Infix,
                                    ka + "*" + sn + "+(" + kb + "-" + sm + ")/4",
                                    {keyValue(a), sn, keyValue(b), sm, "4"},
                                    4});
                    break;
                case 1:
                    // Two comparisons (gt, lt=) joined by and, counted as three operators.
                    list.push_back(
                        {Kind::Infix, ka + " gt " + sn + " and " + kb + " lt= " + sm, four, 3});
                    break;
                case 2:
                    list.push_back({Kind::Statement,
                                    "{if}{" + ka + " gt " + sn + "}{big}{else}{if}{" + kb + " = " +
                                        sm + "}{same}{else}{small}",
                                    four, 2});
                    break;
                default:
                    // The same arithmetic as a flat, space-separated value text, evaluated
                    // straight from the string.
                    list.push_back(
                        {Kind::ValueText, ka + " * " + sn + " + " + kb + " - " + sm, four, 3});
                    break;
            }
        }
        return list;
    }();
    return all;
}

void BM_Expressions_CompileAndEvaluate(benchmark::State& state) {
    std::map<std::string, std::string> values;
    // Holds k0..k9 with their keyValue texts; the callback returns nullopt for any key not stored
    // here.
    for (int k = 0; k < kKeys; ++k) values["k" + std::to_string(k)] = keyValue(k);
    CRichTextLogicExpress expr;
    // values is captured by reference and is declared before expr, so it outlives every evaluation
    // in this function.
    expr.setM_getvaluefromkeyblock([&](const std::string& key) -> std::optional<std::string> {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    });
    const auto& list = expressions();
    for (auto _ : state) {
        size_t produced = 0;
        for (const auto& e : list) {
            CRichTextLogicExpress::Error error;
            std::optional<std::string> value;
            switch (e.kind) {
                case Kind::Infix: {
                    // Infix text is parsed into a fresh tree on every iteration, so compiling is
                    // timed along with evaluating.
                    auto tree = expr.createExpressTreeWithString(e.text);
                    value = expr.calculateExpressionWithNode(tree.get(), error);
                    break;
                }
                case Kind::Statement: {
                    CLogicExpNodeArray array;
                    expr.createLogicExpressTreeArrayWithString(e.text, array);
                    value = expr.calculateLogicExpressionWithNodeArray(&array, error);
                    break;
                }
                case Kind::ValueText:
                    value = expr.calculateExpressionWithString(e.text);
                    break;
            }
            // Summing the result lengths keeps every result observable; a nullopt result adds
            // nothing.
            if (value) produced += value->size();
        }
        benchmark::DoNotOptimize(produced);
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}

// Only the text round trips: each operand read with strtof, each operator's result printed.
void BM_Floor_StrtofAndPrintf(benchmark::State& state) {
    // Each expression's operand texts are parsed with strtof and summed, then one "%f" is printed
    // per counted operator, using sum + i. The case-0 example above sums to 44 and prints
    // "44.000000" first.
    const auto& list = expressions();
    for (auto _ : state) {
        size_t produced = 0;
        // 64 bytes holds every print here: the largest sum is 28.5 + 999 + 28.5 + 999 + 4 = 2059,
        // plus at most 3.
        char buffer[64];
        for (const auto& e : list) {
            float sum = 0;
            for (const auto& operand : e.operands) sum += std::strtof(operand.c_str(), nullptr);
            for (int i = 0; i < e.operators; ++i) {
                const int length =
                    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(sum + i));
                produced += static_cast<size_t>(length);
            }
        }
        benchmark::DoNotOptimize(produced);
    }
    state.SetItemsProcessed(state.iterations() * kExpressions);
}

}  // namespace

// Five fixed iterations, each over all 100,000 expressions, which SetItemsProcessed counts as
// items.
BENCHMARK(BM_Expressions_CompileAndEvaluate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Floor_StrtofAndPrintf)->Unit(benchmark::kMillisecond)->Iterations(5);
