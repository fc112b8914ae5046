#pragma once
// The evaluator of form expressions: visibility, read-only and required conditions, default
// values, link targets, list filters, statistics and menu-step conditions.
//
// The language: operands, the operators + - * / lt gt = != ct nct lt= gt= and or, brackets,
// the functions Guid() RamInt() GetDate() TempString(…) UserInfo(…) GetFormID(), and key
// references $key# standing for the value of the page control with that key. Every value is
// text; numbers are read again from text at each step and computed in 32-bit floats.
// Operator words are recognised wherever they occur, also inside a word ("color" reads as
// "col" "or"), because the definitions in use are written against that reading.
//
// Beside it: the flat arithmetic of value texts ("2 * 3 + 1", tokens separated by single
// spaces), logic expressions (lists of {if}{condition}{value}{else}{value} statements),
// condition lists ("left;op;right;and;left;op;right") and link strings (alternatives of a
// condition list and a target, separated by "|").
//
// An evaluator is cheap: a caller makes one, sets the look-up blocks it needs, asks and drops
// it. A block that is not set answers nil for everything. Compiled trees do not depend on the
// evaluator and may be kept and evaluated again. One thread uses an evaluator at a time.
//
// Errors are texts given back through an out-parameter that the caller resets; a set error
// means the value is not to be used. Any text gives a value, nil or an error: nesting deeper
// than kMaxNesting and expressions longer than kMaxTokens give no tree, key expansion
// stops after kMaxKeyExpansions, and an expansion longer than kMaxExpandedBytes is an error.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CExpressNode.h"
#include "CLogicExpNode.h"
#include "NSRange.h"

class CRichTextLogicExpress {
public:
    // The error texts.
    static constexpr const char* kDivideByZeroError = "除数不可为零，无法运算";
    static constexpr const char* kNotNumberError = "存在非数字，无法运算";
    static constexpr const char* kIfWithoutConditionError = "if没有条件表达式";
    // A key reference whose expansion passes kMaxExpandedBytes or kMaxExpansionWork.
    static constexpr const char* kExpansionTooLargeError = "引用展开过长，无法运算";
    // The key "GetFormID()" asks the special-key block for.
    static constexpr const char* kFormIdKey = "RTLEXGFIDK";

    // Bounds that keep a hostile text from exhausting the stack or the time of the caller.
    static constexpr size_t kMaxNesting = 1000;
    static constexpr size_t kMaxTokens = 10000;
    static constexpr size_t kMaxKeyExpansions = 1000;
    // The longest text key expansion may make, and the bytes it may scan and move on the way.
    static constexpr size_t kMaxExpandedBytes = size_t(1) << 20;
    static constexpr size_t kMaxExpansionWork = size_t(64) << 20;

    // Given a key, its value text, or nil when it has none.
    using KeyValueBlock = std::function<std::optional<std::string>(const std::string& key)>;
    // Given a logic-expression id, its compiled statements, or empty.
    using LogicTreeBlock =
        std::function<std::shared_ptr<CLogicExpNodeArray>(const std::string& id)>;
    using Error = std::optional<std::string>;

    // ---- Look-up blocks -------------------------------------------------------------------

    // The value of a key reference's key (the text between "$" and "#").
    const KeyValueBlock& m_getvaluefromkeyblock() const { return m_keyBlock; }
    void setM_getvaluefromkeyblock(KeyValueBlock block) { m_keyBlock = std::move(block); }
    // The value of a special key; asked only for kFormIdKey.
    const KeyValueBlock& m_getvaluefromspecifykeyblock() const { return m_specifyKeyBlock; }
    void setM_getvaluefromspecifykeyblock(KeyValueBlock block) {
        m_specifyKeyBlock = std::move(block);
    }
    // The statements of a logic expression by id.
    const LogicTreeBlock& m_getlogicexpresstreefromid() const { return m_treeBlock; }
    void setM_getlogicexpresstreefromid(LogicTreeBlock block) { m_treeBlock = std::move(block); }

    // ---- Expressions ----------------------------------------------------------------------

    // The value of a value text: "0" for "", a logic expression's value for "le:" and its id,
    // else the flat arithmetic printed with two decimals; the error text when one was set.
    std::optional<std::string> calculateExpressionWithString(std::string_view text) const;
    // Flat arithmetic: operands and operators separated by single spaces, "*" "/" before
    // "+" "-". 0 with an error for a text that is not such a sequence of numbers.
    float CalculateExpression(std::string_view text, Error& error) const;

    // Compiles one infix expression; empty when the text gives no tree.
    std::shared_ptr<CExpressNode> createExpressTreeWithString(std::string_view text) const;
    // The value of a tree; nil for no tree. An operator whose operand failed gives nil and
    // that error; a failed operator step gives its stand-in value ("0.0") and the error.
    std::optional<std::string> calculateExpressionWithNode(const CExpressNode* node,
                                                           Error& error) const;
    // One operator step on two operand texts (a missing operand is empty).
    std::string calculateOperateType(int operation, std::string_view left, std::string_view right,
                                     Error& error) const;
    // The value of a function node.
    std::optional<std::string> getStringFromFunctionWithType(const CExpressNode& node) const;

    // ---- Key references -------------------------------------------------------------------

    // Every key reference replaced by its key's value ("" when it has none). A value holding
    // another reference is expanded too, but never a key inside its own expansion.
    // An expansion that passes kMaxExpandedBytes or kMaxExpansionWork is the error
    // kExpansionTooLargeError (the text is then not to be used).
    std::string replaceKeyValueWithKeyString(std::string_view text, Error& error) const;
    // The same where no error can be told: a text whose expansion is too large is given back
    // as written.
    std::string replaceKeyValueWithKeyString(std::string_view text) const;
    // Every key reference replaced by its key's value, one without value kept as written;
    // inserted values are not expanded again. Past kMaxExpandedBytes the rest stays as written.
    std::string GetNoControllKeyStr(std::string_view text) const;
    // Where the first key reference lies (UTF-16 positions); not found when there is none.
    static NSRange FindControllKeyStr(std::string_view text);
    static NSRange FindControllKeyStr(std::string_view text, NSRange range);
    // A text that is exactly one key reference gives its key, with same set to NO; any other
    // text is given back with same set to YES.
    static std::string SplitQJ(std::string_view text, bool& same);
    static bool isNumbericString(std::string_view text);
    // "12.00" and "12.0" give "12"; every other text is given back.
    static std::string TryConvertStringToIntString(std::string_view text);

    // ---- Logic expressions ----------------------------------------------------------------

    // Appends one statement per statement of the text: a text not beginning with "{" is one
    // plain statement, else a sequence of brace statements.
    void createLogicExpressTreeArrayWithString(std::string_view text,
                                               CLogicExpNodeArray& array) const;
    // Compiles the brace statement at the start of the text into root; answers the number
    // of characters (UTF-16) it consumed.
    size_t createLogicExpressTreeWithString(std::string_view text, CLogicExpNode& root) const;
    // The value of the logic expression with that id, key references replaced.
    std::optional<std::string> calculateLogicExpressionWithKeyString(const std::string& id,
                                                                     Error& error) const;
    // The first value that is not nil among the statements.
    std::optional<std::string> calculateLogicExpressionWithNodeArray(
        const CLogicExpNodeArray* array, Error& error) const;
    std::optional<std::string> calculateLogicExpressionWithLogicExpNode(const CLogicExpNode* node,
                                                                        Error& error) const;

    // A condition list: YES for the empty list, NO for a malformed one.
    bool checkFlag(std::string_view conditions) const;
    // One comparison of a condition list ("lt" "gt" "=" "!=" "lt=" "gt=", any letter case).
    bool ExpressionResultLeftString(std::string_view left, std::string_view predicate,
                                    std::string_view right) const;
    // Chooses the target of a link string and hands it to the block: YES when one was chosen.
    bool AnalysisLogicExpressString(
        std::string_view link, const std::function<void(const std::string&)>& analysisresult) const;

private:
    std::optional<std::string> evaluateNode(const CExpressNode* node, Error& error,
                                            size_t depth) const;
    std::optional<std::string> evaluateStatement(const CLogicExpNode* node, Error& error,
                                                 size_t depth) const;
    size_t compileBraceStatement(std::string_view text, CLogicExpNode& root) const;
    std::optional<std::string> keyValue(const std::string& key) const;

    KeyValueBlock m_keyBlock;
    KeyValueBlock m_specifyKeyBlock;
    LogicTreeBlock m_treeBlock;
};
