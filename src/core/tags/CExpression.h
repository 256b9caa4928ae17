#pragma once
// Boolean tag expressions: an immutable tree of nodes shared through CPtr. A basic node
// tests one tag; "not", "and" and "or" combine operands, the latter two short-circuiting
// from the left.

#include "core/memory/CNonCopyable.h"
#include "core/memory/CPtr.h"

#include <string>
#include <vector>

namespace OrvalisSDK {

class CTagContainer;

class CExpression : public CNonCopyable {
public:
    CExpression() = default;
    virtual ~CExpression();

    virtual bool Evaluate(const CTagContainer& container) const = 0;
    // As Evaluate, but basic nodes collect the text after their tag (FindContaining).
    virtual bool EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const = 0;
    virtual std::wstring ToString() const = 0;
};

class CBasicNode : public CExpression {
public:
    explicit CBasicNode(const std::wstring& tag) : m_tag(tag) {}
    bool Evaluate(const CTagContainer& container) const override;
    bool EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const override;
    std::wstring ToString() const override { return m_tag; }

private:
    std::wstring m_tag;
};

class CNotNode : public CExpression {
public:
    explicit CNotNode(const CPtr<CExpression>& operand) : m_operand(operand) {}
    bool Evaluate(const CTagContainer& container) const override;
    // The operand's collected strings stay in the list.
    bool EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const override;
    std::wstring ToString() const override;

private:
    CPtr<CExpression> m_operand;
};

class CAndNode : public CExpression {
public:
    CAndNode(const CPtr<CExpression>& left, const CPtr<CExpression>& right) : m_left(left), m_right(right) {}
    bool Evaluate(const CTagContainer& container) const override;
    bool EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const override;
    std::wstring ToString() const override;

private:
    CPtr<CExpression> m_left;
    CPtr<CExpression> m_right;
};

class COrNode : public CExpression {
public:
    COrNode(const CPtr<CExpression>& left, const CPtr<CExpression>& right) : m_left(left), m_right(right) {}
    bool Evaluate(const CTagContainer& container) const override;
    bool EvaluateCollect(const CTagContainer& container, std::vector<std::wstring>& found) const override;
    std::wstring ToString() const override;

private:
    CPtr<CExpression> m_left;
    CPtr<CExpression> m_right;
};

}  // namespace OrvalisSDK
