/*
 * Compares raw metadata bytes with a text that the constructor has already encoded. Visit records
 * a matching node before it walks that node's children.
 */
#include "scene/graph/CMetaStringVisitor.h"

#include "core/text/Strings.h"
#include "scene/graph/CSceneNode.h"

#include <algorithm>

namespace OrvalisSDK {

CMetaStringVisitor::CMetaStringVisitor(const std::wstring& key, const std::wstring& value)
    : m_key(key), m_value(value)
{
    // Encoded once for the whole walk.
    try {
        m_valueUtf8 = WideToUtf8(m_value);
    } catch (const std::exception&) {
        // Without this flag the still empty m_valueUtf8 would match an empty stored value.
        m_encodable = false;
    }
}

CMetaStringVisitor::~CMetaStringVisitor() = default;

void CMetaStringVisitor::Visit(CSceneNode& node)
{
    const auto it = node.FindMetadata(m_key);
    if (m_encodable && it != node.MetadataEnd()) {
        const std::vector<std::uint8_t>& stored = it->second;
        // Sizes are compared first because std::equal is given no end for m_valueUtf8 and would
        // read past a shorter one.
        if (stored.size() == m_valueUtf8.size() &&
            std::equal(stored.begin(), stored.end(), m_valueUtf8.begin(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
            m_results.push_back(&node);
    }
    VisitChildren(node);
}

}  // namespace OrvalisSDK
