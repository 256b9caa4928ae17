#include "scene/model/CTexCoordList.h"

#include <stdexcept>

namespace OrvalisSDK {

// Every triangle corner holds one of these and a model holds millions of corners: growing the
// list grows every model by that much times three per triangle. Change the size knowingly.
static_assert(sizeof(CTexCoordList) == 20 && alignof(CTexCoordList) == 4,
              "two inline coordinates, 16-bit counts, no pointer alignment");

void CTexCoordList::ThrowTooLong()
{
    throw std::length_error("CTexCoordList: more entries than a 16-bit count holds");
}

}  // namespace OrvalisSDK
