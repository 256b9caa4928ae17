#pragma once

#include "threedio/C3DNonCopyable.h"

namespace OrvalisSDK {

class C3DDataSink;
class C3DDataSource;
class C3DTagValueTree;

// Reads and writes the XML text form of a tag-value tree: one element per named node, its
// text on a line of its own, no attributes.
class C3DTagValueTreeConverter : public C3DNonCopyable {
public:
    // The document's top element becomes the tree's last child.
    virtual bool ReadXml(C3DDataSource* source, C3DTagValueTree* tree) = 0;
    virtual bool WriteXml(C3DDataSink* sink, const C3DTagValueTree* tree) = 0;
};

}  // namespace OrvalisSDK
