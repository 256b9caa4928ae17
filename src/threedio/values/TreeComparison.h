#pragma once

namespace OrvalisSDK {

class C3DTagValueTree;

// True when both trees hold the same shape and values (names, types, values), following
// siblings included when asked. Null equals only null.
bool TreesEqual(const C3DTagValueTree* a, const C3DTagValueTree* b, bool withSiblings);

}  // namespace OrvalisSDK
