#pragma once

#include "threedio/collada/dom/ColladaEffect.h"
#include "threedio/collada/dom/ColladaExtra.h"

namespace OrvalisSDK {

// The profile under which packaging documents keep their own extra data.
extern const char kQuortProfile[];

// "double_sided" of an extra: 1 two-sided, 0 one-sided, 2 not given (or neither "1" nor "0").
// quortOnly reads the "QUORT" technique only; otherwise the first technique that has the key.
int ReadDoubleSided(const ColladaExtra& extra, bool quortOnly);
// The effect's own extra, else its common profile's.
int ReadEffectDoubleSided(const ColladaEffect& effect);

}  // namespace OrvalisSDK

namespace OrvalisSDK {

// Numbers in extra texts, read the same whatever the process locale: the first number of text.
bool ReadExtraFloat(const std::string& text, float& value);
// Up to four numbers into rgba (left as they were where the text has none).
void ReadExtraFloats(const std::string& text, float* values, int count);

}  // namespace OrvalisSDK
