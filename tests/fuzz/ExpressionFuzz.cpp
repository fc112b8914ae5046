// Form expressions from outside (the expressions, logic expressions, condition lists and link
// strings of downloaded form definitions): the input compiled and evaluated every way, with
// key values that refer to other keys and to themselves, and one long value.

#include <optional>
#include <string>
#include <string_view>

#include "CRichTextLogicExpress.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CRichTextLogicExpress expr;
    expr.setM_getvaluefromkeyblock([](const std::string& key) -> std::optional<std::string> {
        if (key == "a") return "7";
        if (key == "self") return "($self# + 1)";
        if (key == "p") return "$q#$q#";
        if (key == "q") return "$p#";
        // A long value: a few references to it pass the expansion bound.
        if (key == "w") return std::string(64 * 1024, '9');
        return std::nullopt;
    });
    auto statements = std::make_shared<CLogicExpNodeArray>();
    expr.createLogicExpressTreeArrayWithString(text, *statements);
    expr.setM_getlogicexpresstreefromid([&](const std::string&) { return statements; });

    CRichTextLogicExpress::Error error;
    auto tree = expr.createExpressTreeWithString(text);
    (void)expr.calculateExpressionWithNode(tree.get(), error);
    (void)expr.calculateLogicExpressionWithNodeArray(statements.get(), error);
    (void)expr.calculateExpressionWithString(text);
    (void)expr.checkFlag(text);
    (void)expr.AnalysisLogicExpressString(text, [](const std::string&) {});
    (void)expr.GetNoControllKeyStr(text);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const auto seed = [](std::string name, std::string_view text) {
        return FuzzSeed{std::move(name), Data(text.begin(), text.end())};
    };
    return {seed("arithmetic", "($a# + 2) * 3 - 4 / (1 - 1)"),
            seed("comparisons", "abc lt abcd and $a# gt= 7 or x nct y"),
            seed("functions", "UserInfo($Name#) = TempString($a#) ct Guid()"),
            seed("statements", "{if}{$a# gt 10}{big}{else}{if}{$self#}{x}}{else}{small}}{w}"),
            seed("value-text", "$a# * 2 + 1 - 3 / 4"),
            seed("condition-list", "a;=;a;or;1;lt;2;and;$p#;!=;"),
            seed("link", "1;=;2;first|1;=;1;qz-uiframe://x|http://host/le:y"),
            seed("logic-link", "le:any")};
}
