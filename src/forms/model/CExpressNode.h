#pragma once
// One node of a compiled form expression. Trees are built once by CRichTextLogicExpress and
// never changed afterwards, so a compiled tree may be shared and evaluated any number of times.

#include <memory>
#include <string>

// The kinds of CExpressNode::m_expressnodetype.
enum ExpressNodeType : int {
    kExpressNodeBracket = 0,  // "(" or ")" while tokenizing; never part of a finished tree
    kExpressNodeOperator = 1,
    kExpressNodeValue = 2,
    kExpressNodeFunction = 3,
};

// The operators of CExpressNode::m_expressoperationtype, with the words that write them.
enum ExpressOperationType : int {
    kExpressOpAdd = 1,            // "+"
    kExpressOpSubtract = 2,       // "-"
    kExpressOpMultiply = 3,       // "*"
    kExpressOpDivide = 4,         // "/"
    kExpressOpLess = 5,           // "lt"
    kExpressOpGreater = 6,        // "gt"
    kExpressOpEqual = 7,          // "="
    kExpressOpNotEqual = 8,       // "!="
    kExpressOpContains = 9,       // "ct"
    kExpressOpNotContains = 10,   // "nct"
    kExpressOpLessEqual = 11,     // "lt="
    kExpressOpGreaterEqual = 12,  // "gt="
    kExpressOpAnd = 13,           // "and"
    kExpressOpOr = 14,            // "or"
};

// The functions of CExpressNode::m_expressfunctiontype.
enum ExpressFunctionType : int {
    kExpressFuncGuid = 1,        // "Guid()"
    kExpressFuncRamInt = 2,      // "RamInt()"
    kExpressFuncGetDate = 3,     // "GetDate()"
    kExpressFuncTempString = 4,  // "TempString(" text ")"
    kExpressFuncUserInfo = 5,    // "UserInfo(" name ")"
    kExpressFuncGetFormID = 6,   // "GetFormID()"
};

class CExpressNode {
public:
    int m_expressfunctiontype() const { return m_expressfunctiontypeValue; }
    void setM_expressfunctiontype(int type) { m_expressfunctiontypeValue = type; }
    // The operands of an operator node.
    const std::shared_ptr<CExpressNode>& m_expressnodeleft() const { return m_left; }
    void setM_expressnodeleft(std::shared_ptr<CExpressNode> node) { m_left = std::move(node); }
    const std::shared_ptr<CExpressNode>& m_expressnoderight() const { return m_right; }
    void setM_expressnoderight(std::shared_ptr<CExpressNode> node) { m_right = std::move(node); }
    int m_expressnodetype() const { return m_expressnodetypeValue; }
    void setM_expressnodetype(int type) { m_expressnodetypeValue = type; }
    int m_expressoperationtype() const { return m_expressoperationtypeValue; }
    void setM_expressoperationtype(int type) { m_expressoperationtypeValue = type; }
    // 1 on every value node.
    int m_expressvaluetype() const { return m_expressvaluetypeValue; }
    void setM_expressvaluetype(int type) { m_expressvaluetypeValue = type; }
    // The literal of a value node, or the argument of a function node.
    const std::string& m_szStringvalue() const { return m_szStringvalueValue; }
    void setM_szStringvalue(std::string value) { m_szStringvalueValue = std::move(value); }

private:
    int m_expressfunctiontypeValue = 0;
    std::shared_ptr<CExpressNode> m_left;
    std::shared_ptr<CExpressNode> m_right;
    int m_expressnodetypeValue = kExpressNodeBracket;
    int m_expressoperationtypeValue = 0;
    int m_expressvaluetypeValue = 0;
    std::string m_szStringvalueValue;
};
