#pragma once
// The guarded codec call: every libjpeg and libpng call that can fail runs through it.
// The codecs report errors by calling back and never returning; our callbacks record the
// failure in the loader's exception store and jump back to the point saved here, and the
// stored failure is thrown once control is back in ordinary C++ frames.
//
// A jump must never skip a C++ destructor: this frame holds no object with one, the call
// must be a lambda whose own frame holds none (capture by reference, call the codec), and
// the callbacks build and drop every C++ object in a helper that has returned before they
// jump.

#include "imaging/codecs/ImagexxExceptionStore.h"

#include <csetjmp>

namespace OrvalisSDK {
namespace imagexx {

template <class Call>
[[gnu::noinline]] void guarded_call(std::jmp_buf& jump, exception_store& store, const Call& call)
{
    if (setjmp(jump) == 0)
        call();
    store.rethrow_stored();
}

}  // namespace imagexx
}  // namespace OrvalisSDK
