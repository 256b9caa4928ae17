#pragma once

namespace OrvalisSDK {

// Base of classes whose objects have an identity and must never be copied
// (progress reporters, importers, other interfaces held through CPtr).
class CNonCopyable {
protected:
    CNonCopyable() = default;
    ~CNonCopyable() = default;

public:
    CNonCopyable(const CNonCopyable&) = delete;
    CNonCopyable& operator=(const CNonCopyable&) = delete;
};

}  // namespace OrvalisSDK
