#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

class C3DTagValueTree;

// Read-only nodes collected by a search of a read-only tree; the nodes belong to their tree.
class C3DTagValueTreeConstResultSet : public C3DNonCopyable {
public:
    virtual unsigned Count() const = 0;
    virtual const C3DTagValueTree* At(unsigned index) const = 0;
    virtual void Add(const C3DTagValueTree* node) = 0;
    virtual void Clear() = 0;
};

}  // namespace OrvalisSDK
