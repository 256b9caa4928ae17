/*
 * Evaluates a tag expression by walking its tree: operator nodes ask their operands and combine
 * the answers, down to the basic nodes, which query the container. The collecting form takes the
 * same path with one list shared by the whole tree.
 */
#include "core/tags/CExpression.h"

#include "core/tags/CTagContainer.h"

namespace OrvalisSDK {

CExpression::~CExpression() = default;

bool CBasicNode::Evaluate(const CTagContainer& container) const
{
    return container.Contains(m_tag);
}

// Can be true where Evaluate is false, because the tag need only occur inside a container's tag:
// "front" against the single tag "front-2" is no member, yet it matches here and adds "-2".
bool CBasicNode::EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const
{
    return container.FindContaining(m_tag, found);
}

bool CNotNode::Evaluate(const CTagContainer& container) const
{
    return !m_operand->Evaluate(container);
}

bool CNotNode::EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const
{
    return !m_operand->EvaluateCollect(container, found);
}

std::wstring CNotNode::ToString() const
{
    return L"not (" + m_operand->ToString() + L")";
}

bool CAndNode::Evaluate(const CTagContainer& container) const
{
    return m_left->Evaluate(container) && m_right->Evaluate(container);
}

// A false result does not mean an unchanged list: what the left side collected stays when the
// right side fails.
bool CAndNode::EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const
{
    return m_left->EvaluateCollect(container, found) && m_right->EvaluateCollect(container, found);
}

std::wstring CAndNode::ToString() const
{
    return L"(" + m_left->ToString() + L" and " + m_right->ToString() + L")";
}

bool COrNode::Evaluate(const CTagContainer& container) const
{
    return m_left->Evaluate(container) || m_right->Evaluate(container);
}

// A true left side ends the evaluation, so strings the right side would have added are absent from
// found.
bool COrNode::EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const
{
    return m_left->EvaluateCollect(container, found) || m_right->EvaluateCollect(container, found);
}

std::wstring COrNode::ToString() const
{
    return L"(" + m_left->ToString() + L" or " + m_right->ToString() + L")";
}

}  // namespace OrvalisSDK
