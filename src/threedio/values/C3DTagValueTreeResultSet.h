#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

class C3DTagValueTree;

// Nodes collected by a search; the nodes belong to their tree.
class C3DTagValueTreeResultSet : public C3DNonCopyable {
public:
    virtual unsigned Count() const = 0;
    virtual C3DTagValueTree* At(unsigned index) const = 0;
    virtual void Add(C3DTagValueTree* node) = 0;
    virtual void Clear() = 0;
};

}  // namespace OrvalisSDK
