#pragma once

#include "threedio/values/C3DTagValueTreeConverter.h"

namespace OrvalisSDK {

// Texts are written with "<", ">", "&" and line ends escaped as character references, and
// read back with them resolved; an "&" that starts no known reference stays as it is, so
// files written without escaping still read.
class C3DTagValueTreeConverterImpl : public C3DTagValueTreeConverter {
public:
    bool ReadXml(C3DDataSource* source, C3DTagValueTree* tree) override;
    bool WriteXml(C3DDataSink* sink, const C3DTagValueTree* tree) override;
};

}  // namespace OrvalisSDK
