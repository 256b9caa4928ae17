#pragma once

namespace OrvalisSDK {

// Base of every interface of the import layer: its objects are made and destroyed through the
// factory that created them and are never copied; the virtual destructor comes first.
class C3DNonCopyable {
protected:
    C3DNonCopyable() = default;

public:
    virtual ~C3DNonCopyable() = default;
    C3DNonCopyable(const C3DNonCopyable&) = delete;
    C3DNonCopyable& operator=(const C3DNonCopyable&) = delete;
};

}  // namespace OrvalisSDK
