/*
 * Stores a single value as a type tag plus either a union member or a string, with separate flags
 * that tell a null name or text from an empty one.
 */
#pragma once

#include "threedio/values/C3DTaggedTypeVariant.h"

#include <string>

namespace OrvalisSDK {

class C3DTaggedTypeVariantImpl : public C3DTaggedTypeVariant {
public:
    C3DTaggedTypeVariantImpl() = default;

    void CopyTo(C3DTaggedTypeVariant* other) const override;
    void Set(const char* name, const char* text) override;
    void Set(const char* name, double value) override;
    void Set(const char* name, float value) override;
    void Set(const char* name, bool value) override;
    void Set(const char* name, std::int64_t value) override;
    void Set(const char* name, std::uint64_t value) override;
    void Set(const char* name, std::int32_t value) override;
    void Set(const char* name, std::uint32_t value) override;
    const char* GetName() const override;
    std::uint32_t GetUInt32() const override;
    std::int32_t GetInt32() const override;
    std::uint64_t GetUInt64() const override;
    std::int64_t GetInt64() const override;
    bool GetBool() const override;
    float GetFloat() const override;
    double GetDouble() const override;
    const char* GetText() const override;
    Type GetType() const override { return m_type; }

private:
    // Every Set runs this before storing, so nothing of the old value or its text remains.
    void Reset(const char* name, Type type);

    std::string m_name;
    // False means GetName returns null, even though m_name is then an empty string.
    bool m_hasName = false;
    Type m_type = TTV_NONE;
    // Only the member that m_type names may be read; strings leave it zero.
    union {
        std::uint32_t u32;
        std::int32_t i32;
        std::uint64_t u64;
        std::int64_t i64;
        bool b;
        float f;
        double d;
    } m_value{};
    // The string value (type 8) or the cached text form of a number.
    mutable std::string m_text;
    // Concerns string values only; it stays false when m_text holds a formatted number.
    bool m_hasText = false;
};

}  // namespace OrvalisSDK
