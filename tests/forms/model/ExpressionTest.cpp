/*
 * Exercises CRichTextLogicExpress, the evaluator for infix expressions, flat arithmetic, brace
 * if/else statements, semicolon condition lists and pipe-separated link strings. The
 * ExpressionTest fixture installs FakeSources for the length of each test through SourcesScope. It
 * then binds the evaluator to three lookups: a key-value map, a specific-key lookup that answers
 * the form id, and a map of compiled logic arrays that defineLogic fills. The helpers infix and
 * logicValue run one compile and evaluation and return the value together with the error, so every
 * case checks both. The last test feeds random texts through every entry point to show that none
 * crashes or hangs.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CContext.h"
#include "CCurrentUser.h"
#include "CExpressionSources.h"
#include "CRichTextLogicExpress.h"
#include "Clock.h"

namespace {

using Error = CRichTextLogicExpress::Error;
using std::nullopt;
using std::optional;
using std::string;

constexpr const char* kDivZero = CRichTextLogicExpress::kDivideByZeroError;
constexpr const char* kNotNumber = CRichTextLogicExpress::kNotNumberError;

// Repeatable functions: counting ids and random numbers, and a logged-in user.
class FakeSources : public CExpressionSources {
public:
    // randomUInt32 and uuidString share m_next, so a call to either moves the counter on. Values
    // start above 3000000000, so "RamInt() gt 3000000000" holds.
    uint32_t randomUInt32() override { return 4000000000u + m_next++; }
    std::string uuidString() override {
        // The counter follows eleven zeros. With m_next at 1 this gives
        // "00000000-0000-4000-8000-000000000001".
        return "00000000-0000-4000-8000-00000000000" + std::to_string(m_next++);
    }
    std::string currentUserName() override { return "张三"; }

private:
    uint32_t m_next = 1;
};

class SourcesScope {
public:
    // setShared swaps the process-wide sources. The destructor sets them back to null so the fake
    // does not outlive the test.
    SourcesScope() { CExpressionSources::setShared(std::make_shared<FakeSources>()); }
    ~SourcesScope() { CExpressionSources::setShared(nullptr); }
    SourcesScope(const SourcesScope&) = delete;
    SourcesScope& operator=(const SourcesScope&) = delete;
};

// An evaluator bound to a page of key values and compiled logic expressions, as the page
// model binds one.
class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest() {
        // An unknown key gives nullopt, which expressions treat as empty, so "$none#+1" gives
        // 1.000000.
        expr.setM_getvaluefromkeyblock([this](const string& key) -> optional<string> {
            auto it = values.find(key);
            if (it == values.end()) return nullopt;
            return it->second;
        });
        // Only kFormIdKey gets a real answer ("form-7"); every other key gets an empty string.
        expr.setM_getvaluefromspecifykeyblock([](const string& key) -> optional<string> {
            return key == CRichTextLogicExpress::kFormIdKey ? optional<string>("form-7") : "";
        });
        // An unknown id gives a null array, which makes "le:unknown" and logicValue("undefined")
        // give no value.
        expr.setM_getlogicexpresstreefromid([this](const string& id) {
            auto it = logic.find(id);
            return it == logic.end() ? nullptr : it->second;
        });
    }

    struct Result {
        optional<string> value;
        Error error;
    };
    // A text with no tree reaches the evaluator as a null node and yields neither a value nor an
    // error.
    Result infix(const string& text) const {
        Result result;
        auto tree = expr.createExpressTreeWithString(text);
        result.value = expr.calculateExpressionWithNode(tree.get(), result.error);
        return result;
    }
    void defineLogic(const string& id, const string& text) {
        auto array = std::make_shared<CLogicExpNodeArray>();
        // The array is filled in place and stored under id, replacing any earlier entry.
        // EvaluatesBraceStatements relies on this when it reuses "le1" for every case.
        expr.createLogicExpressTreeArrayWithString(text, *array);
        logic[id] = array;
    }
    Result logicValue(const string& id) const {
        Result result;
        result.value = expr.calculateLogicExpressionWithKeyString(id, result.error);
        return result;
    }

    // Declared before expr, so the fake sources are installed before the evaluator is built and
    // removed only after it is destroyed.
    SourcesScope sources;
    // "b" holds a reference to "a", so "$b#" expands twice and ends up as "7".
    std::map<string, string> values{{"a", "7"}, {"b", "$a#"}};
    std::map<string, std::shared_ptr<CLogicExpNodeArray>> logic;
    CRichTextLogicExpress expr;
};

struct InfixCase {
    const char* text;
    optional<string> value;
    Error error;
};

TEST_F(ExpressionTest, EvaluatesInfixTextsWithTheirPrecedenceAndBothModes) {
    // Arithmetic prints six decimals, while comparisons and and/or give "1" or "0". A failed
    // division gives "0.0" with an error. A text operand counts as zero in a sum ("abc+2" is
    // 2.000000), and "and" holds only when both operands equal 1, so "2 and 2" gives 0. Texts with
    // no recognised operator, such as "a>b", or that read as links, come back unchanged.
    const InfixCase cases[] = {
        {"2+3*4", "14.000000", nullopt},
        {"(2+3)*4", "20.000000", nullopt},
        {"10-4-3", "3.000000", nullopt},
        {"8/4/2", "1.000000", nullopt},
        {"2*(3+(4-1))", "12.000000", nullopt},
        {"5/0", "0.0", kDivZero},
        {"5/abc", "0.0", kNotNumber},
        // A text divided by a numeric zero is refused like a number divided by zero.
        {"abc/0", "0.0", kDivZero},
        {"abc+2", "2.000000", nullopt},
        {"abc=abc", "1", nullopt},
        {"abc lt abcd", "1", nullopt},
        {"abc lt abc", "0", nullopt},
        {"abc lt xyzw", "0", nullopt},
        {"abc gt b", "1", nullopt},
        {"abc gt= ", nullopt, nullopt},  // ends in an operator: no tree
        {"1 and 1", "1", nullopt},
        {"2 and 2", "0", nullopt},
        {"0 or 1", "1", nullopt},
        {"x and 1", "0", nullopt},
        {"1 != 2", "1", nullopt},
        {"2 lt= 2", "1", nullopt},
        {"3 gt= 4", "0", nullopt},
        {"abc ct b", "1", nullopt},
        {"abc nct b", "0", nullopt},
        {"1 = 1.0", "1", nullopt},
        {"$a#+1", "8.000000", nullopt},
        {"$none#+1", "1.000000", nullopt},
        {"$b#*2", "14.000000", nullopt},  // a value holding a reference is expanded
        // Texts compare by length in UTF-16 code units.
        {"中文 lt 中文字", "1", nullopt},
        {"中文字 gt 文字", "1", nullopt},
        {"中文 = 中文", "1", nullopt},
        // Arithmetic is done in 32-bit floats.
        {"16777216+1", "16777216.000000", nullopt},
        {"0.1+0.2", "0.300000", nullopt},
        {"a>b", "a>b", nullopt},
        {"http://host/a-b?x=1 and y", "http://host/a-b?x=1 and y", nullopt},
        {"qz-affairs://open/1-2", "qz-affairs://open/1-2", nullopt},
        // Both failed operands report their errors, joined by a comma.
        {"(5/0)+(1/x)", nullopt, string(kDivZero) + "," + kNotNumber},
        {"(5/0)+1", nullopt, kDivZero},
        {"UserInfo($Position#)", "", nullopt},
        {"UserInfo(abc)", "abc", nullopt},
        {"UserInfo( $Name# )", "张三", nullopt},
        {"TempString($a#-$none#)", "7-$none#", nullopt},
        {"GetFormID()", "form-7", nullopt},
        {"xyzGetFormID()", "form-7", nullopt},
        {"RamInt() gt 3000000000", "1", nullopt},
    };
    for (const auto& c : cases) {
        // The cases share one loop, so SCOPED_TRACE labels each failure with the text that caused
        // it.
        SCOPED_TRACE(c.text);
        const auto result = infix(c.text);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST_F(ExpressionTest, TextsWithoutATreeGiveNoValueAndNoError) {
    // Each text fails to build: it is blank, starts with a minus, ends in or consists of an
    // operator, has unbalanced brackets, or hides one in a word. For example, "color" splits into
    // "col", "or" and nothing.
    for (const char* text : {"", "   ", "-5", "1+", "1 +2 *", "(1+2", "(", ")", "()", "2*)", "(*2",
                             "+", "color", "1 and", "abc$x)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expr.createExpressTreeWithString(text), nullptr);
        EXPECT_EQ(infix(text).value, nullopt);
        EXPECT_EQ(infix(text).error, nullopt);
    }
}

TEST_F(ExpressionTest, FindsOperatorWordsInsideWordsButNotInsideKeyReferences) {
    // "col" "or" "1": the word inside "color" is the operator.
    auto tree = expr.createExpressTreeWithString("color 1");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->m_expressoperationtype(), kExpressOpOr);
    EXPECT_EQ(tree->m_expressnodeleft()->m_szStringvalue(), "col");
    EXPECT_EQ(tree->m_expressnoderight()->m_szStringvalue(), "1");

    // Inside "$...#" the word is a key reference, so "or" is not split out and the whole text is
    // one value node.
    tree = expr.createExpressTreeWithString("$color#");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->m_expressnodetype(), kExpressNodeValue);
    EXPECT_EQ(tree->m_szStringvalue(), "$color#");

    // "lt=" and "nct" are read whole, not as "lt" "=" or "n" "ct".
    EXPECT_EQ(infix("3 lt=3").value, "1");
    EXPECT_EQ(infix("abc nct x").value, "1");
}

TEST_F(ExpressionTest, AComparisonNextToAnOpenBracketGroupCombinesFirst) {
    // (a+b)+c lt d is (a+b) + (c lt d).
    auto tree = expr.createExpressTreeWithString("(a+b)+c lt d");
    ASSERT_TRUE(tree);
    // The root is the outer addition. Its left side is the bracketed a+b, and its right side is
    // the comparison c lt d.
    EXPECT_EQ(tree->m_expressoperationtype(), kExpressOpAdd);
    const auto& left = tree->m_expressnodeleft();
    const auto& right = tree->m_expressnoderight();
    EXPECT_EQ(left->m_expressoperationtype(), kExpressOpAdd);
    EXPECT_EQ(left->m_expressnodeleft()->m_szStringvalue(), "a");
    EXPECT_EQ(right->m_expressoperationtype(), kExpressOpLess);
    EXPECT_EQ(right->m_expressnodeleft()->m_szStringvalue(), "c");
    EXPECT_EQ(right->m_expressnoderight()->m_szStringvalue(), "d");
}

TEST_F(ExpressionTest, FunctionsReadTheClockTheSourcesAndTheContext) {
    // The clock is fixed for the test. Advancing 3661 seconds adds one hour, one minute and one
    // second, which GetDate prints as 01:01:01.
    ManualClockScope clock;  // 2024-01-01 00:00:00 in the tests' zone
    Clock::advance(3661);
    EXPECT_EQ(infix("GetDate()").value, "2024-01-01 01:01:01");
    // Guid takes counter value 1, and RamInt then gets 2, giving 4000000002.
    EXPECT_EQ(infix("Guid()").value, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(infix("RamInt()").value, "4000000002");

    // Without a context its values are empty.
    CContext::releaseContext();
    EXPECT_EQ(infix("UserInfo($Usernumber#)").value, "");
    EXPECT_EQ(infix("UserInfo($DeptName#)").value, "");

    CContext::initContext();
    auto context = CContext::GetContext();
    context->setM_szUsernumber("13800");
    context->setM_szAccountno("13912345678");
    context->setM_nEnterprisenumber(5201);
    context->setM_szEnterprisefullname("华东分公司");
    // Key names are case-sensitive, so "$usernumber#" is unknown and comes back as written.
    // Usernumber and EINumber both read the user number, and DeptID prints the enterprise number.
    // Name comes from the sources rather than the context, and Position is always empty.
    const std::pair<const char*, const char*> cases[] = {
        {"UserInfo($Usernumber#)", "13800"},    {"UserInfo($EINumber#)", "13800"},
        {"UserInfo($Mobile#)", "13912345678"},  {"UserInfo($DeptID#)", "5201"},
        {"UserInfo($DeptName#)", "华东分公司"}, {"UserInfo($Name#)", "张三"},
        {"UserInfo($Position#)", ""},           {"UserInfo($usernumber#)", "$usernumber#"},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(infix(text).value, value) << text;
    CContext::releaseContext();
}

// The user object the login makes current; only its name matters here.
class NamedUser : public CCurrentUserBaseAttributeDelegate {
public:
    explicit NamedUser(string name) : m_name(std::move(name)) {}
    string userNumber() const override { return "1001"; }
    void setUserNumber(const string&) override {}
    string userName() const override { return m_name; }
    void setUserName(const string& name) override { m_name = name; }
    string headImagePath() const override { return ""; }
    void setHeadImagePath(const string&) override {}
    string headImageURL() const override { return ""; }
    void setHeadImageURL(const string&) override {}
    std::shared_ptr<UIImage> defaultHeadImage() const override { return nullptr; }
    std::shared_ptr<CContext> context() const override { return nullptr; }

private:
    string m_name;
};

TEST_F(ExpressionTest, TheProcesssOwnSourcesNameTheCurrentUser) {
    // With the shared sources cleared, the name comes from CCurrentUser. It is empty before a user
    // is set. After that it is read on each call, so a rename shows at once, and it is empty again
    // once the user is released.
    CExpressionSources::setShared(nullptr);
    EXPECT_EQ(infix("UserInfo($Name#)").value, "");
    auto user = std::make_shared<NamedUser>("李四");
    CCurrentUser::initCurrentUser(user);
    EXPECT_EQ(infix("UserInfo($Name#)").value, "李四");
    user->setUserName("王五");
    EXPECT_EQ(infix("UserInfo( $Name# )").value, "王五");
    CCurrentUser::releaseCurrentUser();
    EXPECT_EQ(infix("UserInfo($Name#)").value, "");
}

struct ValueCase {
    const char* text;
    optional<string> value;
};

TEST_F(ExpressionTest, ValueTextsUseFlatArithmeticOrALogicExpression) {
    defineLogic("size", "{if}{$a# gt 5}{big}{else}{small}");
    defineLogic("fails", "{if}{1/0}{x}");
    // Flat texts need exactly one blank between tokens, print two decimals, and return an error
    // text as the value itself. "1 + 2 * 3 - 4 / 2" still gives 5 (1 + 6 - 2). A text starting
    // with "le:" evaluates the named logic expression instead.
    const ValueCase cases[] = {
        {"", "0"},
        {"2 * 3 + 1", "7.00"},
        {"2*3", "2.00"},  // one token: the number at its start
        {"10 - 4 - 3", "3.00"},
        {"8 / 4 / 2", "1.00"},
        {"1 + 2 * 3 - 4 / 2", "5.00"},
        {"$a# * 2 + $none#", kNotNumber},  // an empty operand is not a number here
        {"$a# * 2", "14.00"},
        {"abc", "0.00"},
        {"5 / 0", kDivZero},
        {"2 * x", kNotNumber},
        {"2 + x", kNotNumber},
        // Malformed flat texts: a trailing operator, two blanks, a leading blank.
        {"2 *", kNotNumber},
        {"2  + 3", kNotNumber},
        {" 2", kNotNumber},
        // An operator word gives a step per character: "l" gives 0, "t" has no operand.
        {"2 lt 3", "0.00"},
        {"le:size", "big"},
        {"le:fails", kDivZero},
        {"le:unknown", nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expr.calculateExpressionWithString(c.text), c.value) << c.text;
    }
    Error error;
    // CalculateExpression returns a float and reports failures through error instead of in the
    // value.
    EXPECT_FLOAT_EQ(expr.CalculateExpression("1.5 * 4 - 0.5", error), 5.5f);
    EXPECT_EQ(error, nullopt);
}

TEST_F(ExpressionTest, KeyReferencesAreReplacedWithoutExpandingForever) {
    // "self", "p" and "q" refer to themselves or to each other. Each "n" level refers twice to the
    // next one, so unbounded expansion would loop forever or reach 2^30 references.
    values["self"] = "<$self#>";
    values["p"] = "$q#";
    values["q"] = "[$p#]";
    // Every level doubles the references: far more expansions than the bound allows.
    for (int i = 0; i < 30; ++i) {
        values["n" + std::to_string(i)] =
            "$n" + std::to_string(i + 1) + "#$n" + std::to_string(i + 1) + "#";
    }
    // A reference needs a "$" before its closing "#". In "#$a#" the first "#" comes before the
    // first "$", so nothing is found and the text stays. A self-reference expands only once.
    const std::pair<const char*, const char*> replaced[] = {
        {"x$a#y", "x7y"}, {"$none#", ""},         {"$a#$a#", "77"}, {"#$a#", "#$a#"},
        {"$a", "$a"},     {"no keys", "no keys"}, {"$b#", "7"},     {"$self#", "<$self#>"},
        {"$p#", "[$p#]"}, {"中$a#文", "中7文"},
    };
    for (const auto& [text, value] : replaced) {
        EXPECT_EQ(expr.replaceKeyValueWithKeyString(text), value) << text;
    }
    // The bound stops expansion with references still in place, so a "$" remains.
    const string bounded = expr.replaceKeyValueWithKeyString("$n0#");
    EXPECT_NE(bounded.find('$'), string::npos);

    // Inserted values are not scanned again; keys without value stay.
    EXPECT_EQ(expr.GetNoControllKeyStr("$a# and $none# and $b#"), "7 and $none# and $a#");
    EXPECT_EQ(expr.GetNoControllKeyStr("$self#"), "<$self#>");
}

TEST_F(ExpressionTest, KeyExpansionIsBoundedInBytesAndWork) {
    constexpr size_t kMiB = size_t(1) << 20;
    const string tooLarge = CRichTextLogicExpress::kExpansionTooLargeError;
    // Forty references to a value of 64 KiB: 2.5 MiB once expanded.
    values["v"] = string(64 * 1024, '1');
    string wide;
    for (int i = 0; i < 40; ++i) wide += "$v#";
    values["w"] = wide;
    // A thousand references in front of 900 KB: each replacement moves the long tail again.
    values["a"] = "7";
    string tail;
    for (int i = 0; i < 1000; ++i) tail += "$a#";
    tail += string(900 * 1000, 'x');
    values["t"] = tail;
    struct Case {
        const char* name;
        string text;
    };
    // "$w#" grows to 40 × 64 KiB = 2.5 MiB, past the 1 MiB byte bound. "$t#" ends near 0.9 MB,
    // under that bound, so only the work limit refuses it.
    const Case cases[] = {{"too many bytes", "$w#"}, {"too much work", "$t#"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        // With an error parameter, a refused expansion returns an empty string and
        // kExpansionTooLargeError.
        EXPECT_EQ(expr.replaceKeyValueWithKeyString(c.text, error), "");
        EXPECT_EQ(error, tooLarge);
        // Where no error can be told the text stays as written.
        EXPECT_EQ(expr.replaceKeyValueWithKeyString(c.text), c.text);
        // In an operator step, a flat arithmetic and a logic expression it is their error.
        error.reset();
        const auto tree = expr.createExpressTreeWithString(c.text + " = 1");
        ASSERT_NE(tree, nullptr);
        // In an infix comparison the refused operand makes the step give "0.0" with the error.
        EXPECT_EQ(expr.calculateExpressionWithNode(tree.get(), error), "0.0");
        EXPECT_EQ(error, tooLarge);
        EXPECT_EQ(expr.calculateExpressionWithString(c.text + " * 2"), tooLarge);
        EXPECT_EQ(expr.calculateExpressionWithString(c.text), tooLarge);
    }
    // Just under the bound it expands.
    values["u"] = string(kMiB - 2, '2');
    Error error;
    EXPECT_EQ(expr.replaceKeyValueWithKeyString("a$u#b", error).size(), kMiB);
    EXPECT_EQ(error, nullopt);
    // Values inserted without expanding again stop at the bound; the rest stays as written.
    string twenty;
    for (int i = 0; i < 20; ++i) twenty += "$v#";
    // Sixteen 64 KiB values fill exactly 1 MiB, so the last four of the twenty references stay as
    // written.
    EXPECT_EQ(expr.GetNoControllKeyStr(twenty), string(kMiB, '1') + "$v#$v#$v#$v#");
}

TEST_F(ExpressionTest, FindsSplitsAndConvertsKeyTexts) {
    // Ranges count UTF-16 units: "中" is one unit, so "$a#" starts at 1 and has length 3.
    EXPECT_EQ(CRichTextLogicExpress::FindControllKeyStr("中$a#"), NSMakeRange(1, 3));
    EXPECT_EQ(CRichTextLogicExpress::FindControllKeyStr("$a#$bc#", NSMakeRange(3, 4)),
              NSMakeRange(3, 4));
    // Within the range the first "#" stands before the first "$".
    EXPECT_FALSE(CRichTextLogicExpress::FindControllKeyStr("$a#$bc#", NSMakeRange(1, 6)).found());
    EXPECT_FALSE(CRichTextLogicExpress::FindControllKeyStr("#$a").found());
    EXPECT_FALSE(CRichTextLogicExpress::FindControllKeyStr("$a#", NSMakeRange(0, 2)).found());

    // SplitQJ strips "$" and "#" and sets the flag false only when both enclose the text; "$#"
    // gives "". Any other text comes back unchanged with the flag true. The flag starts at the
    // opposite value so the test can tell it was written.
    const std::tuple<const char*, const char*, bool> splits[] = {
        {"$key#", "key", false}, {"$#", "", false},      {"$", "$", true},
        {"key", "key", true},    {"$key", "$key", true}, {"", "", true},
    };
    for (const auto& [text, result, same] : splits) {
        bool flag = !same;
        EXPECT_EQ(CRichTextLogicExpress::SplitQJ(text, flag), result) << text;
        EXPECT_EQ(flag, same) << text;
    }
    // A fraction of only zeros is dropped, so "12.00" becomes "12". "12.50" keeps its digits, and
    // "1.2.00", with two points, is left as it is.
    const std::pair<const char*, const char*> numbers[] = {
        {"12.00", "12"}, {"12.0", "12"}, {"12.50", "12.50"}, {"1.2.00", "1.2.00"}, {"12", "12"},
    };
    for (const auto& [text, result] : numbers) {
        EXPECT_EQ(CRichTextLogicExpress::TryConvertStringToIntString(text), result) << text;
    }
}

struct LogicCase {
    const char* text;
    std::map<string, string> keys;
    optional<string> value;
    Error error;
};

TEST_F(ExpressionTest, EvaluatesBraceStatements) {
    // In nested, the extra "}" after the inner statement closes the outer if, so "{w}" starts a
    // new statement. In chain, "{else}{if}" continues the statement as an else-if.
    const char* nested = "{if}{$c1#=1}{{if}{$c2#=1}{x}}{else}{z}}{w}";
    const char* chain = "{if}{$c# = 1}{x}{else}{if}{$c# = 2}{y}{else}{z}";
    const LogicCase cases[] = {
        {"{if}{$n# gt 10}{big}{else}{small}", {{"n", "11"}}, "big", nullopt},
        {"{if}{$n# gt 10}{big}{else}{small}", {{"n", "10"}}, "small", nullopt},
        {"{if}{$n# gt 10}{big}{else}{small}", {}, "small", nullopt},
        // The bare reference of a condition is not replaced: it counts 0.
        {"{if}{$n#}{x}{else}{y}", {{"n", "1"}}, "y", nullopt},
        {chain, {{"c", "1"}}, "x", nullopt},
        {chain, {{"c", "2"}}, "y", nullopt},
        {chain, {{"c", "3"}}, "z", nullopt},
        {nested, {{"c1", "1"}, {"c2", "1"}}, "x", nullopt},
        {nested, {{"c1", "1"}, {"c2", "0"}}, "w", nullopt},  // nil, so the next statement
        {nested, {{"c1", "0"}}, "z", nullopt},
        {"{if}{0}{x}}{w}", {}, "w", nullopt},
        {"$n#+1", {{"n", "4"}}, "5.000000", nullopt},
        {"{$n# * 2}", {{"n", "4"}}, "8.000000", nullopt},
        {"{If}{1}{x}", {}, "x", nullopt},  // not a keyword: each expression replaces the last
        {"{ if }{1}{yes}", {}, "yes", nullopt},
        // The value's references are replaced at the end.
        {"{if}{1}{$n#}", {{"n", "v"}}, "v", nullopt},
        {"{if}{1/0}{x}{else}{y}", {}, nullopt, kDivZero},
        {"{if}{1/0}{x}}{w}", {}, "w", kDivZero},  // the error stays with a later value
        {"{if}", {}, nullopt, CRichTextLogicExpress::kIfWithoutConditionError},
        // An item after its keyword's node was closed is dropped.
        {"{if}{1}}{x}", {}, nullopt, nullopt},
        {"{if}{-5}{1}{x}", {}, "x", nullopt},  // a condition without tree takes the next item
        {"", {}, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // values is replaced and "le1" redefined for every case, so each case sees only its own
        // keys.
        values = c.keys;
        defineLogic("le1", c.text);
        const auto result = logicValue("le1");
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST_F(ExpressionTest, BraceStatementsEndAtAnExtraClosingBrace) {
    CLogicExpNodeArray array;
    // The extra "}" ends the first statement, so there are two nodes: the if statement with its
    // left branch, and "{w}" with none.
    expr.createLogicExpressTreeArrayWithString("{if}{0}{x}}{w}", array);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_TRUE(array[0]->m_logicexpnodeleft());
    EXPECT_FALSE(array[1]->m_logicexpnodeleft());

    CLogicExpNode root;
    // The return value is how far parsing read. "{if}{0}{x}}" is 4 + 3 + 3 + 1 = 11 units, and
    // parsing stops at the extra brace.
    EXPECT_EQ(expr.createLogicExpressTreeWithString("{if}{0}{x}}{w}", root), 11u);
    CLogicExpNode other;
    EXPECT_EQ(expr.createLogicExpressTreeWithString("{中}}{w}", other), 4u);  // UTF-16
    EXPECT_EQ(logicValue("undefined").value, nullopt);
}

TEST_F(ExpressionTest, ConditionListsApplyTheirConnectivesLeftToRight) {
    // Lists are semicolon-separated triples joined by connectives applied left to right without
    // precedence, so "1;=;2;or;1;=;1;and;2;=;2" is (false or true) and true. An empty list holds,
    // and an incomplete triple fails. Connectives and "LT" are case-insensitive, while "<" and
    // "ct" are not accepted.
    const std::pair<const char*, bool> cases[] = {
        {"a;=;a;or;1;=;2", true},
        {"1;=;2;and;1;=;1", false},
        {"1;=;1;and", false},
        {"", true},
        {"1;=", false},
        {"1;=;2;or;1;=;1;and;2;=;2", true},
        {"1;=;1;AND;2;lt;3", true},
        {"1;=;1;xor;1;=;2", true},  // an unknown connective skips its group
        {"$a#;gt;5", true},
        {"$none#;lt;1", true},
        {"abc;LT;abcd", true},
        {"1;<;2", false},
        {"abc;ct;b", false},  // not a comparison of condition lists
    };
    for (const auto& [list, result] : cases) EXPECT_EQ(expr.checkFlag(list), result) << list;
}

TEST_F(ExpressionTest, LinkStringsChooseTheFirstTargetWhoseConditionHolds) {
    defineLogic("target", "{if}{$a# = 7}{seven}{else}{}");
    defineLogic("empty", "{if}{$a# = 8}{x}");
    defineLogic("error", "{if}{1/0}{x}");
    // A link holds alternatives separated by "|". Each alternative is a condition list followed by
    // its target, and the first one whose list holds is passed to the callback. A bare link target
    // is taken without a condition, but plain text is not. A "le:" text takes the expression's
    // value, and gives none if that value is empty or fails.
    const std::pair<const char*, optional<string>> cases[] = {
        {"1;=;2;first|1;=;1;second|qz-uiframe://x", "second"},
        {"1;=;2;first|qz-uiframe://x", "qz-uiframe://x"},
        {"1;=;2;first|plain|2;=;3;third", nullopt},
        {"http://host/le:x", "http://host/le:x"},
        {"$a#;=;7;qz-uiframe://a;b", nullopt},  // split at the last ";": an incomplete list
        {"$a#;=;7;qz-uiframe://a", "qz-uiframe://a"},
        {"le:target", "seven"},
        {"le:empty", nullopt},
        {"le:error", nullopt},
        {"le:unknown", nullopt},
        {"", nullopt},
    };
    for (const auto& [link, target] : cases) {
        optional<string> chosen;
        const bool taken =
            expr.AnalysisLogicExpressString(link, [&](const string& t) { chosen = t; });
        EXPECT_EQ(chosen, target) << link;
        EXPECT_EQ(taken, target.has_value()) << link;
    }
}

TEST_F(ExpressionTest, DeepNestingAndLongTextsFailCleanly) {
    const string open(10000, '('), close(10000, ')');
    // Ten thousand nested brackets give no tree. Two hundred levels evaluate to "1", which has no
    // decimals because no operator ran.
    EXPECT_EQ(expr.createExpressTreeWithString(open + "1" + close), nullptr);
    EXPECT_EQ(infix(string(200, '(') + "1" + string(200, ')')).value, "1");

    string sum = "1";
    for (int i = 1; i < 500; ++i) sum += "+1";
    // A chain of 500 terms is accepted, but one of 20000 gives no tree, so chain length is bounded
    // too.
    EXPECT_EQ(infix(sum).value, "500.000000");
    string longSum = "1";
    for (int i = 1; i < 20000; ++i) longSum += "+1";
    EXPECT_EQ(expr.createExpressTreeWithString(longSum), nullptr);

    string braces;
    for (int i = 0; i < 10000; ++i) braces += "{if}{1}";
    braces += "{deep}";
    defineLogic("deep", braces);
    (void)logicValue("deep");
    defineLogic("manyOpen", string(10000, '{') + "x" + string(10000, '}'));
    // Ten thousand open braces around "x" still evaluate to "x".
    EXPECT_EQ(logicValue("manyOpen").value, "x");
}

// Random texts over the language's alphabet, compiled and evaluated every way: each gives a
// value, nil or an error, and nothing crashes or hangs.
TEST_F(ExpressionTest, RandomTextsNeverCrash) {
    static const char* const kPieces[] = {
        "1",
        "0",
        "7.5",
        "-",
        "+",
        "*",
        "/",
        "=",
        "!=",
        "lt",
        "gt=",
        "and",
        "or",
        "ct",
        "nct",
        "(",
        ")",
        "{",
        "}",
        "{if}",
        "{else}",
        "$",
        "#",
        "$a#",
        "$self#",
        "$p#",
        " ",
        "  ",
        ";",
        "|",
        "le:",
        "x",
        "中文",
        "Guid()",
        "RamInt()",
        "GetDate()",
        "TempString(",
        "UserInfo(",
        "GetFormID()",
        "http://",
        "qz-uiframe://",
        "\t",
        "\n",
        "e",
        ".",
    };
    // A self-referencing value, a value that grows on each expansion, and a logic expression that
    // uses it make random texts reach the expansion bounds.
    values["self"] = "$self#1";
    values["p"] = "($p# + 1)";
    defineLogic("x", "{if}{$a# gt 1}{$p#}{else}{0}");
    ManualClockScope clock;
    // The fixed seed makes the same 100000 texts appear on every run.
    std::mt19937 random(29);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 100000; ++round) {
        string text;
        // Each text is 0 to 24 pieces long; a length of 0 gives an empty text.
        for (int n = length(random); n > 0; --n) text += kPieces[piece(random)];
        Error error;
        auto tree = expr.createExpressTreeWithString(text);
        (void)expr.calculateExpressionWithNode(tree.get(), error);
        (void)expr.calculateExpressionWithString(text);
        CLogicExpNodeArray array;
        expr.createLogicExpressTreeArrayWithString(text, array);
        (void)expr.calculateLogicExpressionWithNodeArray(&array, error);
        (void)expr.checkFlag(text);
        (void)expr.AnalysisLogicExpressString(text, [](const string&) {});
        (void)expr.GetNoControllKeyStr(text);
    }
}

}  // namespace
