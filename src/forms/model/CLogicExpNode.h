#pragma once
// One statement of a compiled logic expression, built once by CRichTextLogicExpress and never
// changed afterwards.

#include <memory>
#include <vector>

#include "CExpressNode.h"

// One statement of a logic expression. A node with an if-branch is an if-node: its
// expression is the condition, and the branches are taken when it holds (left) or not
// (right). Any other node is plain and its expression is the statement's value.
class CLogicExpNode {
public:
    const std::shared_ptr<CExpressNode>& m_expressnode() const { return m_expression; }
    void setM_expressnode(std::shared_ptr<CExpressNode> node) { m_expression = std::move(node); }
    const std::shared_ptr<CLogicExpNode>& m_logicexpnodeleft() const { return m_left; }
    void setM_logicexpnodeleft(std::shared_ptr<CLogicExpNode> node) { m_left = std::move(node); }
    const std::shared_ptr<CLogicExpNode>& m_logicexpnoderight() const { return m_right; }
    void setM_logicexpnoderight(std::shared_ptr<CLogicExpNode> node) { m_right = std::move(node); }
    int m_type() const { return m_typeValue; }
    void setM_type(int type) { m_typeValue = type; }

private:
    std::shared_ptr<CExpressNode> m_expression;
    std::shared_ptr<CLogicExpNode> m_left;
    std::shared_ptr<CLogicExpNode> m_right;
    int m_typeValue = 0;
};

// A compiled logic expression: one node per statement, in order.
using CLogicExpNodeArray = std::vector<std::shared_ptr<CLogicExpNode>>;
