/*
 * Compiles and evaluates the form's expressions. An infix text is split into a paired node/tag
 * token list. The list is then reduced round by round until one node is left, and that node is
 * checked before use: single-operand brackets first, then "*" "/", "+" "-", comparisons and
 * "and"/"or". Brace statements made of {if}/{else} items compile into CLogicExpNode trees.
 * Evaluation works on strings: value nodes keep their text, and $key# references are expanded
 * through the key block when an operator, a logic-expression result, a flat arithmetic operand or
 * TempString needs them. Compiled trees by id come from the tree block and the form id from the
 * specify-key block; token counts, nesting depth and key expansions are bounded by the class's
 * kMax constants.
 */
#include "CRichTextLogicExpress.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CContext.h"
#include "CExpressionSources.h"
#include "CServiceTime.h"
#include "DateFormat.h"
#include "NSStringExtend.h"
#include "NumberText.h"
#include "Text.h"

namespace {

constexpr auto npos = std::string_view::npos;

// The tags of the token list: an operand, a bracket, or an operator by its (positive) code.
enum Tag : int { kTagValue = 0, kTagOpen = -1, kTagClose = -2 };

// Operator tags are the operator codes themselves, while operands use 0 and brackets use
// negatives, so any positive tag is an operator.
bool isOperatorTag(int tag) {
    return tag > 0;
}
bool isMultiplicative(int tag) {
    return tag == kExpressOpMultiply || tag == kExpressOpDivide;
}
bool isAdditive(int tag) {
    return tag == kExpressOpAdd || tag == kExpressOpSubtract;
}
// The comparison level is every code from kExpressOpLess to kExpressOpGreaterEqual, so it relies
// on those codes lying in one contiguous run.
bool isComparison(int tag) {
    return tag >= kExpressOpLess && tag <= kExpressOpGreaterEqual;
}
bool isConnective(int tag) {
    return tag == kExpressOpAnd || tag == kExpressOpOr;
}

// The two parallel lists of one compilation: the nodes and what each stands for.
struct TokenList {
    // nodes[i] and tags[i] describe the same token; add, erase and combine change both vectors at
    // the same index so they keep the same length.
    std::vector<std::shared_ptr<CExpressNode>> nodes;
    std::vector<int> tags;

    void add(std::shared_ptr<CExpressNode> node, int tag) {
        nodes.push_back(std::move(node));
        tags.push_back(tag);
    }
    void erase(size_t i) {
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
        tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i));
    }
};

std::shared_ptr<CExpressNode> makeNode(int kind) {
    auto node = std::make_shared<CExpressNode>();
    node->setM_expressnodetype(kind);
    return node;
}

// An operand text: dropped when it is only blanks.
void addValueNode(TokenList& list, std::string_view text) {
    // The gap before an operator in "a + b" is flushed as "a " and stored trimmed. Empty or blank
    // text between two adjacent operators or brackets adds no operand.
    if (text::trimWhitespace(text).empty()) return;
    auto node = makeNode(kExpressNodeValue);
    node->setM_expressvaluetype(1);
    node->setM_szStringvalue(text::trimWhitespaceAndNewlines(text));
    list.add(std::move(node), kTagValue);
}

// A function is tagged as an operand, so the reduction passes combine it like a value.
void addFunctionNode(TokenList& list, int function, std::string_view argument) {
    auto node = makeNode(kExpressNodeFunction);
    node->setM_expressfunctiontype(function);
    node->setM_szStringvalue(text::trimWhitespaceAndNewlines(argument));
    list.add(std::move(node), kTagValue);
}

// The operator's code doubles as its tag, which lets reduceLevel pick operators of one precedence
// level from the tags alone.
void addOperationNode(TokenList& list, int operation) {
    auto node = makeNode(kExpressNodeOperator);
    node->setM_expressoperationtype(operation);
    list.add(std::move(node), operation);
}

struct Word {
    std::string_view text;
    int code;
};

// Operator words by their first letter; a longer word comes before its prefix.
constexpr Word kOperatorWords[] = {
    {"lt=", kExpressOpLessEqual}, {"lt", kExpressOpLess},         {"gt=", kExpressOpGreaterEqual},
    {"gt", kExpressOpGreater},    {"!=", kExpressOpNotEqual},     {"and", kExpressOpAnd},
    {"or", kExpressOpOr},         {"nct", kExpressOpNotContains}, {"ct", kExpressOpContains},
};
// Matched byte for byte with their empty brackets, so "Guid( )" is not read as a call.
constexpr Word kPlainFunctions[] = {
    {"Guid()", kExpressFuncGuid},
    {"GetDate()", kExpressFuncGetDate},
    {"GetFormID()", kExpressFuncGetFormID},
    {"RamInt()", kExpressFuncRamInt},
};
// The argument runs from the "(" to the first ")" after it, so "TempString($a#)" gives the
// argument "$a#" and an argument can hold no ")" of its own.
constexpr Word kArgumentFunctions[] = {
    {"TempString(", kExpressFuncTempString},
    {"UserInfo(", kExpressFuncUserInfo},
};

// 0 stands for no single-character operator; the caller tests the result as a flag, which works
// because operator codes are positive.
int singleCharacterOperator(char c) {
    switch (c) {
        case '+':
            return kExpressOpAdd;
        case '-':
            return kExpressOpSubtract;
        case '*':
            return kExpressOpMultiply;
        case '/':
            return kExpressOpDivide;
        case '=':
            return kExpressOpEqual;
        default:
            return 0;
    }
}

// Splits a trimmed infix text into operands, operators, functions and brackets. Every
// character that starts a token is ASCII, and a UTF-8 sequence never holds an ASCII byte,
// so the text is read byte by byte. Answers NO for a text beyond the nesting or length bounds.
bool tokenize(std::string_view s, TokenList& list) {
    // A text with a form or web address anywhere in it becomes one operand, so the "/", "-" and
    // ":" of the address are never split off as operators.
    if (s.find("qz-affairs://") != npos || s.find("http://") != npos) {
        addValueNode(list, s);
        return true;
    }
    // start marks where the pending operand text began and i the byte being read. flush adds
    // s[start, i) as an operand, and take steps over a token and starts the next operand after it.
    size_t start = 0;
    size_t depth = 0;
    bool inKey = false;
    size_t i = 0;
    auto flush = [&] { addValueNode(list, s.substr(start, i - start)); };
    auto take = [&](size_t length) {
        i += length;
        start = i;
    };
    while (i < s.size()) {
        // Checked before each byte, so a long text stops as soon as the list passes the bound
        // instead of tokenizing the rest.
        if (list.tags.size() > CRichTextLogicExpress::kMaxTokens) return false;
        const char c = s[i];
        // From "$" to the next "#" every byte belongs to the operand, so "$a-b#*2" gives the
        // operand "$a-b#", then "*" and "2", and is not split at "-".
        if (c == '$' || c == '#' || inKey) {
            if (c == '$') inKey = true;
            if (c == '#') inKey = false;
            ++i;
            continue;
        }
        const std::string_view rest = s.substr(i);
        if (c == '(' || c == ')') {
            flush();
            list.add(makeNode(kExpressNodeBracket), c == '(' ? kTagOpen : kTagClose);
            // Only opening brackets count toward the nesting bound; a ")" with no open bracket
            // leaves depth at 0 and is still added as a token.
            if (c == '(' && ++depth > CRichTextLogicExpress::kMaxNesting) return false;
            if (c == ')' && depth > 0) --depth;
            take(1);
            continue;
        }
        if (const int op = singleCharacterOperator(c)) {
            flush();
            addOperationNode(list, op);
            take(1);
            continue;
        }
        // Only bytes that can begin an operator word ("lt", "and", "!=" and the like) or a
        // function name go on to the table searches; any other byte stays in the pending operand.
        if (std::string_view("lgaonc!GRTU").find(c) == npos) {
            ++i;
            continue;
        }
        const Word* found = nullptr;
        for (const Word& word : kOperatorWords) {
            // The first match wins, so "lt= 3" is read as "lt=" and not as "lt" followed by "=".
            if (rest.starts_with(word.text)) {
                found = &word;
                break;
            }
        }
        if (found) {
            flush();
            addOperationNode(list, found->code);
            take(found->text.size());
            continue;
        }
        // The text before a function is part of its token, and these functions ignore it.
        for (const Word& word : kPlainFunctions) {
            if (rest.starts_with(word.text)) {
                found = &word;
                break;
            }
        }
        if (found) {
            // take moves start past the call, so pending text such as "x " in "x Guid()" never
            // becomes an operand.
            addFunctionNode(list, found->code, "");
            take(found->text.size());
            continue;
        }
        for (const Word& word : kArgumentFunctions) {
            if (!rest.starts_with(word.text)) continue;
            const size_t open = i + word.text.size();
            const size_t close = s.find(')', open);
            // Without a ")" the name is no call: found stays null and the byte is kept as operand
            // text.
            if (close == npos) break;
            addFunctionNode(list, word.code, s.substr(open, close - open));
            found = &word;
            // Resumes just past the ")": for "TempString(a)" at i, close is i + 12 and take(13)
            // steps over all 13 bytes.
            take(close + 1 - i);
            break;
        }
        if (!found) ++i;
    }
    // A closing ")" ends the text with nothing pending worth keeping.
    if (!s.empty() && s.back() != ')') flush();
    // The final flush can add one more token, so the bound is checked again after the loop.
    return list.tags.size() <= CRichTextLogicExpress::kMaxTokens;
}

// The operator at j takes its neighbours as operands and stands in their place.
void combine(TokenList& list, size_t j) {
    // The left operand's tag (normally kTagValue) stays at j-1 for the combined node, so later
    // passes take the subtree as an operand: the tags [value, *, value] of "a * b" become [value].
    auto& op = list.nodes[j];
    op->setM_expressnodeleft(std::move(list.nodes[j - 1]));
    op->setM_expressnoderight(std::move(list.nodes[j + 1]));
    list.nodes[j - 1] = std::move(op);
    list.nodes.erase(list.nodes.begin() + static_cast<std::ptrdiff_t>(j),
                     list.nodes.begin() + static_cast<std::ptrdiff_t>(j + 2));
    list.tags.erase(list.tags.begin() + static_cast<std::ptrdiff_t>(j),
                    list.tags.begin() + static_cast<std::ptrdiff_t>(j + 2));
}

// One pass over the operators of one precedence level, left to right.
bool reduceLevel(TokenList& list, bool (*level)(int), bool additive) {
    bool reduced = false;
    auto& tags = list.tags;
    // j is not advanced after a combination, so the next operator slides into place j and each
    // level groups from the left: "a - b - c" becomes (a - b) - c.
    for (size_t j = 0; j < tags.size();) {
        // An operator waits while a bracket stands beside it. An additive operator also waits when
        // a "*" or "/" sits two places away. So in "a + b * (c + d)", where "*" is held back by
        // its bracket, "+" leaves b to the product instead of forming a + b.
        const bool combinable =
            isOperatorTag(tags[j]) && level(tags[j]) && j >= 1 && j + 1 < tags.size() &&
            tags[j - 1] != kTagClose && tags[j + 1] != kTagOpen &&
            !(additive && ((j >= 3 && isMultiplicative(tags[j - 2])) ||
                           (j + 2 < tags.size() && isMultiplicative(tags[j + 2]))));
        if (combinable) {
            combine(list, j);
            reduced = true;
        } else {
            ++j;
        }
    }
    return reduced;
}

// Drops the brackets around a lone operand and steps back one place, so nested pairs fall in one
// pass: "((a))" becomes "(a)" and then "a". The closing bracket is erased first so that i - 1
// still points at the opening one.
bool reduceBrackets(TokenList& list) {
    bool reduced = false;
    auto& tags = list.tags;
    for (size_t i = 1; i + 1 < tags.size();) {
        if (tags[i - 1] == kTagOpen && tags[i] == kTagValue && tags[i + 1] == kTagClose) {
            list.erase(i + 1);
            list.erase(i - 1);
            reduced = true;
            i = std::max<size_t>(i - 1, 1);
        } else {
            ++i;
        }
    }
    return reduced;
}

// A finished tree is usable when it is not too deep, holds no bracket and every operator
// has both operands (texts ending in an operator or with an unmatched bracket have none).
bool isUsableTree(const CExpressNode& root) {
    // Uses an explicit stack instead of recursion. The root counts as depth 1, so no path may pass
    // kMaxNesting nodes. Bracket nodes, whether left as an operand or as the whole tree (the text
    // ")"), fall to the default case.
    std::vector<std::pair<const CExpressNode*, size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > CRichTextLogicExpress::kMaxNesting) return false;
        switch (node->m_expressnodetype()) {
            case kExpressNodeOperator:
                if (!node->m_expressnodeleft() || !node->m_expressnoderight()) return false;
                pending.emplace_back(node->m_expressnodeleft().get(), depth + 1);
                pending.emplace_back(node->m_expressnoderight().get(), depth + 1);
                break;
            case kExpressNodeValue:
            case kExpressNodeFunction:
                break;
            default:
                return false;
        }
    }
    return true;
}

std::shared_ptr<CExpressNode> buildTree(TokenList& list) {
    const int last = list.tags.back();
    // Requires a non-empty list, which createExpressTreeWithString checks. A text ending in an
    // operator or "(" fails at once.
    if (isOperatorTag(last) || last == kTagOpen) return nullptr;
    // Each round runs brackets and then the four levels in order. A round that changes nothing
    // means the tokens can't form one tree, as with "(a) (b)", which leaves two operands side by
    // side.
    while (list.tags.size() > 1) {
        bool reduced = reduceBrackets(list);
        reduced |= reduceLevel(list, isMultiplicative, false);
        reduced |= reduceLevel(list, isAdditive, true);
        reduced |= reduceLevel(list, isComparison, false);
        reduced |= reduceLevel(list, isConnective, false);
        if (!reduced) return nullptr;
    }
    auto root = std::move(list.nodes[0]);
    return isUsableTree(*root) ? root : nullptr;
}

// Six decimals: 3 prints as "3.000000". Tree arithmetic returns this form, and flat arithmetic
// stores its intermediate results this way and reads them back as operands.
std::string printFloat(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

// Two decimals, rounded: 1.5 gives "1.50" and 2/3 gives "0.67".
std::string printFloatTwoDecimals(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    return buffer;
}

// Comparisons and connectives answer "1" or "0", which if-statements and "and"/"or" read back as
// numbers.
const char* truth(bool value) {
    return value ? "1" : "0";
}

// An empty target is never contained, so "ct" with an empty right side gives "0" and "nct" gives
// "1".
bool contains(std::string_view text, std::string_view target) {
    return !target.empty() && text.find(target) != npos;
}

// One step of flat arithmetic.
float arithmetic(float left, std::string_view op, float right,
                 CRichTextLogicExpress::Error& error) {
    if (op == "+") return left + right;
    if (op == "-") return left - right;
    if (op == "*") return left * right;
    if (op == "/") {
        // Division by exactly zero sets kDivideByZeroError and gives 0; callers check error before
        // using the result.
        if (right == 0) {
            error = CRichTextLogicExpress::kDivideByZeroError;
            return 0;
        }
        return left / right;
    }
    // Any other operator text, such as one letter of a word split by CalculateExpression, gives 0
    // without setting an error.
    return 0;
}

// The first "$" and the first "#" from a byte position; found when both exist in that order.
std::pair<size_t, size_t> findKeyReference(std::string_view s, size_t from) {
    // "a$k#b" gives {1, 3}, and the key is the bytes between them, "k".
    const size_t dollar = s.find('$', from);
    const size_t hash = s.find('#', from);
    if (dollar == npos || hash == npos || hash < dollar) return {npos, npos};
    return {dollar, hash};
}

// The text's characters as UTF-8 pieces (one per code point).
void appendCharacters(std::vector<std::string>& out, std::string_view s) {
    // The lead byte sets the length: 0xF0 and up starts 4 bytes, 0xE0 starts 3, 0xC0 starts 2, and
    // anything else 1. A sequence cut off at the end is kept short rather than read past the text.
    // So "+" gives one piece and "é" gives one two-byte piece.
    for (size_t i = 0; i < s.size();) {
        size_t length = 1;
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        length = std::min(length, s.size() - i);
        out.emplace_back(s.substr(i, length));
        i += length;
    }
}

}  // namespace

// ---- Expressions ------------------------------------------------------------------------

std::optional<std::string> CRichTextLogicExpress::calculateExpressionWithString(
    std::string_view text) const {
    // Empty text counts as 0 without evaluation. With "le:" the rest is a logic expression id, and
    // an error's message is returned in place of the value.
    if (text.empty()) return "0";
    Error error;
    if (text.starts_with("le:")) {
        auto value = calculateLogicExpressionWithKeyString(std::string(text.substr(3)), error);
        return error ? error : value;
    }
    // Flat arithmetic with two decimals: "6 / 4" gives "1.50".
    const float value = CalculateExpression(text, error);
    if (error) return error;
    return printFloatTwoDecimals(value);
}

float CRichTextLogicExpress::CalculateExpression(std::string_view text, Error& error) const {
    if (text.empty()) return 0;
    // Split on single spaces: "1 + 2" gives three tokens. "1  + 2" holds an empty token and "1 +"
    // has an even count, and both give kNotNumberError.
    const auto tokens = text::componentsSeparatedByString(text, " ");
    // Operands and operators alternate, one space apart, from an operand to an operand.
    const bool wellFormed = tokens.size() % 2 == 1 &&
                            std::none_of(tokens.begin(), tokens.end(),
                                         [](const std::string& token) { return token.empty(); });
    if (!wellFormed) {
        error = kNotNumberError;
        return 0;
    }
    // An expansion past the bound fails the operand with its own error.
    Error expansionError;
    // Expands the operand's key references and then requires a number. An expansion failure is
    // kept in expansionError so the caller reports it instead of kNotNumberError.
    auto numericValue = [&](const std::string& operand, float& value) {
        const std::string replaced = replaceKeyValueWithKeyString(operand, expansionError);
        if (expansionError) return false;
        if (!isNumbericString(replaced)) return false;
        value = textFloatValue(replaced);
        return true;
    };
    // "*" and "/" are applied as they come; the other operators wait, one per character.
    std::vector<std::string> operands{tokens[0]};
    std::vector<std::string> pending;
    // Trace of "1 + 2 * 3 - 4": "+" waits, with operands [1, 2]. "*" turns the last operand into
    // "6.000000". "-" waits, giving operands [1, "6.000000", 4] and pending ["+", "-"]. The final
    // steps apply these left to right: 7, then 3.
    for (size_t i = 1; i + 1 < tokens.size(); i += 2) {
        const std::string& op = tokens[i];
        if (op == "*" || op == "/") {
            float left = 0;
            float right = 0;
            if (!numericValue(operands.back(), left) || !numericValue(tokens[i + 1], right)) {
                error = expansionError ? expansionError : kNotNumberError;
                return 0;
            }
            const float result = arithmetic(left, op, right, error);
            if (error) return 0;
            // The product replaces its left operand as text, so a following "*" chains on it: "2 *
            // 3 * 4" gives 24.
            operands.back() = printFloat(result);
        } else {
            // Each character becomes one pending step, lined up by index with the operand pushed
            // next.
            appendCharacters(pending, op);
            operands.push_back(tokens[i + 1]);
        }
    }
    // A single operand (no operator, or only "*" and "/") is returned as textFloatValue of its
    // expanded text, without the number check the steps make.
    if (operands.size() == 1) {
        const std::string replaced = replaceKeyValueWithKeyString(operands[0], expansionError);
        if (!expansionError) return textFloatValue(replaced);
        error = expansionError;
        return 0;
    }
    // An operator word of several characters leaves characters without operands; the steps
    // end with the operands.
    float result = 0;
    std::string accumulated = operands[0];
    for (size_t k = 0; k < pending.size() && k + 1 < operands.size(); ++k) {
        float left = 0;
        float right = 0;
        if (!numericValue(accumulated, left) || !numericValue(operands[k + 1], right)) {
            error = expansionError ? expansionError : kNotNumberError;
            return 0;
        }
        result = arithmetic(left, pending[k], right, error);
        if (error) return 0;
        // The running result is carried as text so that numericValue reads it back like any other
        // operand.
        accumulated = printFloat(result);
    }
    return result;
}

std::shared_ptr<CExpressNode> CRichTextLogicExpress::createExpressTreeWithString(
    std::string_view text) const {
    // Returns nullptr when a bound is passed, when the text is blank and gives no tokens, or when
    // buildTree can't reduce it to one usable tree.
    const std::string trimmed = text::trimWhitespace(text);
    TokenList list;
    if (!tokenize(trimmed, list) || list.nodes.empty()) return nullptr;
    return buildTree(list);
}

std::optional<std::string> CRichTextLogicExpress::calculateExpressionWithNode(
    const CExpressNode* node, Error& error) const {
    return evaluateNode(node, error, 0);
}

std::optional<std::string> CRichTextLogicExpress::evaluateNode(const CExpressNode* node,
                                                               Error& error, size_t depth) const {
    // Past kMaxNesting, or at a missing child, the result is nullopt, which the operator above
    // reads as an empty operand.
    if (!node || depth > kMaxNesting) return std::nullopt;
    switch (node->m_expressnodetype()) {
        case kExpressNodeValue:
            // A value's text is returned unexpanded; its $key# references are replaced later, by
            // calculateOperateType or by the caller of the whole tree.
            return node->m_szStringvalue();
        case kExpressNodeFunction:
            return getStringFromFunctionWithType(*node);
        case kExpressNodeOperator:
            break;
        default:
            return std::nullopt;
    }
    // Both sides are evaluated even when one fails, and two errors are joined with ",".
    Error leftError;
    Error rightError;
    const auto left = evaluateNode(node->m_expressnodeleft().get(), leftError, depth + 1);
    const auto right = evaluateNode(node->m_expressnoderight().get(), rightError, depth + 1);
    if (leftError || rightError) {
        error = leftError && rightError ? *leftError + "," + *rightError
                                        : (leftError ? *leftError : *rightError);
        return std::nullopt;
    }
    return calculateOperateType(node->m_expressoperationtype(), left.value_or(""),
                                right.value_or(""), error);
}

std::string CRichTextLogicExpress::calculateOperateType(int operation, std::string_view leftText,
                                                        std::string_view rightText,
                                                        Error& error) const {
    // Both sides are expanded first. The right one is skipped when the left fails, and any
    // expansion error gives "0.0".
    Error expansionError;
    const std::string l = replaceKeyValueWithKeyString(leftText, expansionError);
    const std::string r =
        expansionError ? std::string() : replaceKeyValueWithKeyString(rightText, expansionError);
    if (expansionError) {
        error = expansionError;
        return "0.0";
    }
    const bool leftNumber = isNumbericString(l);
    const bool rightNumber = isNumbericString(r);
    // Numeric mode needs each side to be a number or empty. So "" = "0" compares as 0 = 0 and is
    // true, while "abc" = "abc" compares as text.
    const bool numeric = (leftNumber || l.empty()) && (rightNumber || r.empty());
    // In both modes an operand that is not a number counts 0 in arithmetic.
    const float lv = leftNumber ? textFloatValue(l) : 0.0f;
    const float rv = rightNumber ? textFloatValue(r) : 0.0f;
    auto sameLength = [&] { return text::utf16Length(l) == text::utf16Length(r); };
    switch (operation) {
        case kExpressOpAdd:
            return printFloat(lv + rv);
        case kExpressOpSubtract:
            return printFloat(lv - rv);
        case kExpressOpMultiply:
            return printFloat(lv * rv);
        case kExpressOpDivide:
            // A non-number divisor gives kNotNumberError, and a non-number dividend counts 0. An
            // empty divisor beside a number counts 0 and gives kDivideByZeroError.
            if (!numeric && !rightNumber) {
                error = kNotNumberError;
                return "0.0";
            }
            if (rv == 0) {
                error = kDivideByZeroError;
                return "0.0";
            }
            return printFloat(lv / rv);
        case kExpressOpLess:
            if (numeric) return truth(lv < rv);
            // In text mode "lt" means a shorter left text found inside the right one. "ab" lt
            // "abc" is "1"; "abc" lt "abc" and "x" lt "abc" are "0"; an empty left is always "1".
            return truth(l.empty() || (!sameLength() && contains(r, l)));
        case kExpressOpGreater:
            if (numeric) return truth(lv > rv);
            // Mirrors lt with the sides swapped: "abc" gt "bc" is "1".
            return truth(r.empty() || (!sameLength() && contains(l, r)));
        case kExpressOpEqual:
            return truth(numeric ? lv == rv : l == r);
        case kExpressOpNotEqual:
            return truth(numeric ? lv != rv : l != r);
        case kExpressOpContains:
            return truth(contains(l, r));
        case kExpressOpNotContains:
            return truth(!contains(l, r));
        case kExpressOpLessEqual:
            if (numeric) return truth(lv <= rv);
            // Also accepts equal texts: "abc" lt= "abc" is "1", since a non-empty right that
            // contains the left is enough.
            return truth(l.empty() || (!r.empty() && contains(r, l)));
        case kExpressOpGreaterEqual:
            if (numeric) return truth(lv >= rv);
            return truth(r.empty() || (!l.empty() && contains(l, r)));
        case kExpressOpAnd:
            // Connectives take the "1"/"0" results of comparisons: both sides must be numerically
            // 1. So "1.0" and "1" gives "1", while "yes" and "1" gives "0".
            return truth(numeric && lv == 1 && rv == 1);
        case kExpressOpOr:
            return truth(numeric && (lv == 1 || rv == 1));
        // An unknown operation code gives "0" without an error.
        default:
            return "0";
    }
}

std::optional<std::string> CRichTextLogicExpress::getStringFromFunctionWithType(
    const CExpressNode& node) const {
    const std::string& argument = node.m_szStringvalue();
    switch (node.m_expressfunctiontype()) {
        case kExpressFuncGuid:
            return CExpressionSources::shared()->uuidString();
        case kExpressFuncRamInt:
            return std::to_string(CExpressionSources::shared()->randomUInt32());
        case kExpressFuncGetDate:
            return formatDate(CServiceTime::date(), "yyyy-MM-dd HH:mm:ss");
        case kExpressFuncTempString:
            // Expands each known $key# in the argument once and leaves unknown references as
            // written.
            return GetNoControllKeyStr(argument);
        case kExpressFuncGetFormID:
            // Without a specify-key block there is no form id, and the call has no value.
            if (!m_specifyKeyBlock) return std::nullopt;
            return m_specifyKeyBlock(kFormIdKey);
        case kExpressFuncUserInfo:
            break;
        default:
            return std::nullopt;
    }
    // UserInfo takes exactly one of these reference texts; any other argument, including a
    // reference with extra text around it, is returned as written.
    if (argument == "$Position#") return "";
    if (argument == "$Name#") return CExpressionSources::shared()->currentUserName();
    const bool fromContext = argument == "$Usernumber#" || argument == "$EINumber#" ||
                             argument == "$Mobile#" || argument == "$DeptID#" ||
                             argument == "$DeptName#";
    if (!fromContext) return argument;
    const auto context = CContext::GetContext();
    // With no current context, every context-backed reference gives empty text.
    if (!context) return "";
    if (argument == "$Mobile#") return context->m_szAccountno();
    if (argument == "$DeptID#") return std::to_string(context->m_nEnterprisenumber());
    if (argument == "$DeptName#") return context->m_szEnterprisefullname();
    // Reached for "$Usernumber#" and "$EINumber#", which both give the user number.
    return context->m_szUsernumber();
}

// ---- Key references ---------------------------------------------------------------------

std::optional<std::string> CRichTextLogicExpress::keyValue(const std::string& key) const {
    // Without a key block no key has a value: replaceKeyValueWithKeyString empties references, and
    // GetNoControllKeyStr keeps them as written.
    if (!m_keyBlock) return std::nullopt;
    return m_keyBlock(key);
}

std::string CRichTextLogicExpress::replaceKeyValueWithKeyString(std::string_view text) const {
    Error error;
    std::string replaced = replaceKeyValueWithKeyString(text, error);
    // On a bounds error the text is returned exactly as given, not partly expanded.
    return error ? std::string(text) : replaced;
}

std::string CRichTextLogicExpress::replaceKeyValueWithKeyString(std::string_view text,
                                                                Error& error) const {
    std::string s(text);
    if (s.find('$') == npos) return s;
    // The expansions the scan is inside of: a key met again inside its own expansion stays
    // as written, so a value holding its own reference cannot expand forever.
    struct Expansion {
        std::string key;
        size_t end;
    };
    std::vector<Expansion> active;
    size_t cursor = 0;
    size_t expansions = 0;
    // The bytes scanned and moved so far: each replacement moves the text after it.
    size_t work = 0;
    const auto tooLarge = [&] {
        error = kExpansionTooLargeError;
        return std::string();
    };
    // After kMaxKeyExpansions replacements the loop stops, and any references left stay as written
    // without an error.
    while (expansions < kMaxKeyExpansions) {
        const std::pair<size_t, size_t> reference = findKeyReference(s, cursor);
        const size_t dollar = reference.first;
        const size_t hash = reference.second;
        if (dollar == npos) break;
        work += hash - cursor;
        // An expansion whose inserted text ends at or before this "$" is finished, so its key may
        // expand again: with a = "x", "$a#$a#" gives "xx".
        std::erase_if(active, [dollar](const Expansion& e) { return e.end <= dollar; });
        std::string key = s.substr(dollar + 1, hash - dollar - 1);
        if (std::any_of(active.begin(), active.end(),
                        [&key](const Expansion& e) { return e.key == key; })) {
            // Trace with a = "$a#1": "$a#" becomes "$a#1", with a open up to byte 4. The scan
            // finds "$a#" again inside it and steps past it, so the result is "$a#1".
            cursor = hash + 1;
            if (work > kMaxExpansionWork) return tooLarge();
            continue;
        }
        ++expansions;
        // A key without a value is replaced by empty text.
        const std::string value = keyValue(key).value_or("");
        const size_t replacedEnd = hash + 1;
        // The size after this replacement is checked before the replacement is made, so the text
        // never grows past kMaxExpandedBytes.
        if (s.size() - (replacedEnd - dollar) + value.size() > kMaxExpandedBytes) return tooLarge();
        work += s.size() - dollar + value.size();
        if (work > kMaxExpansionWork) return tooLarge();
        s.replace(dollar, replacedEnd - dollar, value);
        const size_t insertedEnd = dollar + value.size();
        // Ends of open expansions lying after the reference shift by the change in size; one that
        // ended inside the reference now ends with the inserted value. With a = "x$b#" and b =
        // "y", a ends at 4 in "x$b#!"; replacing bytes 1 to 3 with "y" moves its end to 2.
        for (Expansion& e : active) {
            e.end = e.end >= replacedEnd ? e.end - replacedEnd + insertedEnd : insertedEnd;
        }
        active.push_back({std::move(key), insertedEnd});
        // The scan resumes at the start of the inserted value, so references inside it are
        // expanded in turn.
        cursor = dollar;
    }
    return s;
}

std::string CRichTextLogicExpress::GetNoControllKeyStr(std::string_view text) const {
    // Inserted values are not scanned again, so the text is read once from left to right.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const std::pair<size_t, size_t> reference = findKeyReference(text, start);
        const size_t dollar = reference.first;
        const size_t hash = reference.second;
        if (dollar == npos) break;
        // Unlike replaceKeyValueWithKeyString, a key without a value keeps its reference as
        // written: with k = "v", "a$k#b$z#" gives "avb$z#".
        const auto value = keyValue(std::string(text.substr(dollar + 1, hash - dollar - 1)));
        // Past the bound the rest stays as written.
        if (value && out.size() + (dollar - start) + value->size() > kMaxExpandedBytes) break;
        out.append(text, start, dollar - start);
        if (value)
            out += *value;
        else
            out.append(text, dollar, hash + 1 - dollar);
        start = hash + 1;
    }
    // The tail after the last reference is copied unchanged, and so is everything from a reference
    // that would pass the bound.
    if (start < text.size()) out.append(text, start, npos);
    return out;
}

// Positions and lengths are in UTF-16 units, as NSRange uses; they are turned into byte offsets
// for the search.
NSRange CRichTextLogicExpress::FindControllKeyStr(std::string_view text) {
    return FindControllKeyStr(text, NSMakeRange(0, text::utf16Length(text)));
}

NSRange CRichTextLogicExpress::FindControllKeyStr(std::string_view text, NSRange range) {
    const size_t begin = text::byteOffsetOfUTF16Index(text, range.location);
    const size_t end = text::byteOffsetOfUTF16Index(text, range.location + range.length);
    const std::string_view within = text.substr(begin, end > begin ? end - begin : 0);
    const auto [dollar, hash] = findKeyReference(within, 0);
    // No reference within the range gives a value-initialized NSRange.
    if (dollar == npos) return NSRange{};
    // Mapped back to UTF-16 units over the whole text: in "é$k#", "é" is two bytes but one unit,
    // so the range is location 1, length 3.
    const size_t location = text::utf16Length(text.substr(0, begin + dollar));
    return NSMakeRange(location, text::utf16Length(within.substr(dollar, hash + 1 - dollar)));
}

// A text wrapped in "$" and "#" loses the wrapper and same becomes false: "$k#" gives "k".
// Anything else, including a lone "$" or "#", comes back unchanged with same true.
std::string CRichTextLogicExpress::SplitQJ(std::string_view text, bool& same) {
    same = true;
    if (text::utf16Length(text) <= 1 || !text.starts_with('$') || !text.ends_with('#')) {
        return std::string(text);
    }
    same = false;
    return std::string(text.substr(1, text.size() - 2));
}

bool CRichTextLogicExpress::isNumbericString(std::string_view text) {
    return NSStringExtend::isFloatNumberString(text);
}

// Drops a zero fraction of one or two digits: "12.00" gives "12", while "12.000000" (as printFloat
// writes it) and "12.50" stay as they are.
std::string CRichTextLogicExpress::TryConvertStringToIntString(std::string_view text) {
    const auto parts = text::componentsSeparatedByString(text, ".");
    if (parts.size() == 2 && (parts[1] == "00" || parts[1] == "0")) return parts[0];
    return std::string(text);
}

// ---- Logic expressions ------------------------------------------------------------------

void CRichTextLogicExpress::createLogicExpressTreeArrayWithString(std::string_view text,
                                                                  CLogicExpNodeArray& array) const {
    // Text not starting with "{" is one plain expression. It is stored even when it doesn't
    // compile, and the node's expression is then null.
    if (text.empty()) return;
    if (text.front() != '{') {
        auto node = std::make_shared<CLogicExpNode>();
        node->setM_expressnode(createExpressTreeWithString(text));
        array.push_back(std::move(node));
        return;
    }
    for (size_t position = 0; position < text.size();) {
        auto node = std::make_shared<CLogicExpNode>();
        // Statements follow one another. Each compile returns the offset of the "{" that starts
        // the next one, and stepping at least one byte keeps the loop moving.
        const size_t used = compileBraceStatement(text.substr(position), *node);
        array.push_back(std::move(node));
        position += std::max<size_t>(used, 1);
    }
}

size_t CRichTextLogicExpress::createLogicExpressTreeWithString(std::string_view text,
                                                               CLogicExpNode& root) const {
    return text::utf16Length(text.substr(0, compileBraceStatement(text, root)));
}

// Items are "{…}" pieces. "if" or "else" opens a branch as the current node's left or right child.
// While a branch is expected, the first expression becomes the condition of the branch's owner and
// the next one the branch's body, which closes it. A doubled "}" closes the innermost branch still
// open, or ends the statement at the root. So "{if}{$a# = 1}{x}{else}{y}}" gives a root with
// condition "$a# = 1", left body x and right body y.
size_t CRichTextLogicExpress::compileBraceStatement(std::string_view text,
                                                    CLogicExpNode& root) const {
    // The open nodes, innermost last; the current node is always the last.
    std::vector<CLogicExpNode*> stack{&root};
    bool expecting = false;
    bool done = false;
    int closeCount = 0;
    size_t itemStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // The statement has ended, and this "{" starts the following one; its offset is
            // returned as the bytes used.
            if (done) return i;
            closeCount = 0;
            itemStart = i + 1;
            continue;
        }
        if (c != '}') continue;
        // A "}" right after an item's "}" closes the innermost branch, or the statement.
        if (closeCount == 1) {
            if (stack.size() < 2) {
                done = true;
            } else {
                stack.pop_back();
            }
        } else {
            ++closeCount;
        }
        if (done) continue;
        // The text since the last "{" or the last expression item; after a doubled "}" it is
        // normally empty and skipped.
        const std::string item = text::trimWhitespace(text.substr(itemStart, i - itemStart));
        if (item.empty()) continue;
        CLogicExpNode* current = stack.back();
        if (item == "if" || item == "else") {
            // Branches nested beyond the bound are left out rather than deepening the tree.
            if (stack.size() > kMaxNesting) continue;
            auto branch = std::make_shared<CLogicExpNode>();
            stack.push_back(branch.get());
            if (item == "if") {
                current->setM_logicexpnodeleft(std::move(branch));
            } else {
                current->setM_logicexpnoderight(std::move(branch));
            }
            // expecting stays set until the branch gets its body, so the next expression becomes
            // the owner's condition when it has none yet.
            expecting = true;
            continue;
        }
        auto expression = createExpressTreeWithString(item);
        itemStart = i + 1;
        // Outside an expected branch the expression becomes the current node's own, as with a
        // plain "{x}}" statement at the root.
        if (!expecting) {
            current->setM_expressnode(std::move(expression));
        } else if (stack.size() >= 2) {
            CLogicExpNode* owner = stack[stack.size() - 2];
            // The owner's condition is filled first. The next expression is the branch body, and
            // popping returns to the owner so that a following "{else}" attaches there.
            if (!owner->m_expressnode()) {
                owner->setM_expressnode(std::move(expression));
            } else {
                current->setM_expressnode(std::move(expression));
                expecting = false;
                stack.pop_back();
            }
        }
        // Otherwise the keyword's node was closed already by an extra "}": the item is dropped.
    }
    return text.size();
}

std::optional<std::string> CRichTextLogicExpress::calculateLogicExpressionWithKeyString(
    const std::string& id, Error& error) const {
    // The compiled statements for the id come from the tree block; an unknown id or a missing
    // block gives no value.
    const auto array = m_treeBlock ? m_treeBlock(id) : nullptr;
    if (!array) return std::nullopt;
    const auto value = calculateLogicExpressionWithNodeArray(array.get(), error);
    if (!value) return std::nullopt;
    Error expansionError;
    // Expanded here because value nodes return their text unexpanded: a body "$name#" yields the
    // key's value.
    std::string replaced = replaceKeyValueWithKeyString(*value, expansionError);
    if (expansionError) {
        error = expansionError;
        return std::nullopt;
    }
    return replaced;
}

std::optional<std::string> CRichTextLogicExpress::calculateLogicExpressionWithNodeArray(
    const CLogicExpNodeArray* array, Error& error) const {
    if (!array) return std::nullopt;
    for (const auto& node : *array) {
        // The first statement with a value answers, and later ones aren't evaluated.
        if (auto value = evaluateStatement(node.get(), error, 0)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> CRichTextLogicExpress::calculateLogicExpressionWithLogicExpNode(
    const CLogicExpNode* node, Error& error) const {
    return evaluateStatement(node, error, 0);
}

std::optional<std::string> CRichTextLogicExpress::evaluateStatement(const CLogicExpNode* node,
                                                                    Error& error,
                                                                    size_t depth) const {
    if (!node || depth > kMaxNesting) return std::nullopt;
    // A node without a left branch is a plain statement: the value of its expression, with no
    // if/else.
    if (!node->m_logicexpnodeleft()) {
        if (!node->m_expressnode()) return std::nullopt;
        return calculateExpressionWithNode(node->m_expressnode().get(), error);
    }
    // An if needs a condition; one that never got its condition item fails with
    // kIfWithoutConditionError.
    if (!node->m_expressnode()) {
        error = kIfWithoutConditionError;
        return std::nullopt;
    }
    Error conditionError;
    const auto condition = calculateExpressionWithNode(node->m_expressnode().get(), conditionError);
    if (conditionError) {
        error = conditionError;
        return std::nullopt;
    }
    if (!condition) return std::nullopt;
    // The condition is read as it stands: a bare key reference counts 0.
    const auto& branch =
        textFloatValue(*condition) != 0 ? node->m_logicexpnodeleft() : node->m_logicexpnoderight();
    // A false condition with no else branch gives no value, so the next statement in the array is
    // tried.
    return evaluateStatement(branch.get(), error, depth + 1);
}

bool CRichTextLogicExpress::checkFlag(std::string_view conditions) const {
    // The format is "left;op;right", then groups of "connective;left;op;right", as in
    // "$a#;=;1;and;$b#;gt;2". No conditions count as met; fewer than three parts, or an incomplete
    // group, fail.
    if (conditions.empty()) return true;
    const auto parts = text::componentsSeparatedByString(conditions, ";");
    if (parts.size() < 3) return false;
    bool result = ExpressionResultLeftString(parts[0], parts[1], parts[2]);
    // No precedence: each connective and comparison applies to the result so far.
    for (size_t i = 3; i < parts.size(); i += 4) {
        if (parts.size() - i < 4) return false;
        const std::string& connective = parts[i];
        auto begins = [&](std::string_view word) {
            return text::rangeOfString(connective, word,
                                       text::NSCaseInsensitiveSearch | text::NSAnchoredSearch)
                .found();
        };
        // The connective only has to begin with "and" or "or", in any letter case; any other word
        // leaves the result unchanged. Each comparison is evaluated even when the result is
        // already settled.
        if (begins("and")) {
            result = ExpressionResultLeftString(parts[i + 1], parts[i + 2], parts[i + 3]) && result;
        } else if (begins("or")) {
            result = ExpressionResultLeftString(parts[i + 1], parts[i + 2], parts[i + 3]) || result;
        }
    }
    return result;
}

bool CRichTextLogicExpress::ExpressionResultLeftString(std::string_view left,
                                                       std::string_view predicate,
                                                       std::string_view right) const {
    // Predicates are compared whole and without regard to case, so "LT=" finds "lt=" and the
    // table's order doesn't matter; "ct" and arithmetic operators aren't accepted.
    static constexpr Word kPredicates[] = {
        {"lt", kExpressOpLess},     {"gt", kExpressOpGreater},    {"=", kExpressOpEqual},
        {"!=", kExpressOpNotEqual}, {"lt=", kExpressOpLessEqual}, {"gt=", kExpressOpGreaterEqual},
    };
    for (const Word& word : kPredicates) {
        if (text::isEqualIgnoringCase(predicate, word.text)) {
            Error error;
            // Errors are dropped: a failed expansion returns "0.0", which counts as false.
            return calculateOperateType(word.code, left, right, error) == "1";
        }
    }
    return false;
}

bool CRichTextLogicExpress::AnalysisLogicExpressString(
    std::string_view link, const std::function<void(const std::string&)>& analysisresult) const {
    // Only a text that starts with "le:" names a logic expression: an address that merely
    // holds those letters ("http://host/file:1") is a target like any other, not an id.
    if (link.starts_with("le:")) {
        Error error;
        const auto value =
            calculateLogicExpressionWithKeyString(std::string(link.substr(3)), error);
        if (error || !value || value->empty()) return false;
        if (analysisresult) analysisresult(*value);
        return true;
    }
    for (const std::string& alternative : text::componentsSeparatedByString(link, "|")) {
        // The last ";" separates the conditions from the target, so a ";" inside a target is read
        // as part of the conditions.
        const size_t semicolon = alternative.rfind(';');
        if (semicolon == npos) {
            // A target without condition, taken when it is one of the system's addresses.
            const std::string_view target = alternative;
            if (target.starts_with("qz-affairs://") || target.starts_with("http://") ||
                target.starts_with("qz-uiframe://")) {
                if (analysisresult) analysisresult(alternative);
                return true;
            }
            continue;
        }
        if (checkFlag(std::string_view(alternative).substr(0, semicolon))) {
            if (analysisresult) analysisresult(alternative.substr(semicolon + 1));
            return true;
        }
    }
    return false;
}
