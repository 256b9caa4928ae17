#pragma once
// A copyable holder of one implementation object: copying the owner clones the
// held object, so copies never share state. The holder refuses to be made from
// an object whose dynamic type is not exactly the held type, since copying it
// through the held type would drop the derived part: it throws CObjectSliced, one
// of the error types of core (docs/errors.md).

#include <exception>
#include <string>
#include <typeinfo>

namespace OrvalisSDK {

class CObjectSliced : public std::exception {
public:
    CObjectSliced(const char* message, const std::type_info& from, const std::type_info& to)
        : m_message(message), m_from(&from), m_to(&to)
    {}

    const char* what() const noexcept override { return "Copying object loses information (slicing)"; }
    const std::string& Message() const { return m_message; }
    // The dynamic type of the object offered, and the type the holder keeps.
    const std::type_info& From() const { return *m_from; }
    const std::type_info& To() const { return *m_to; }

private:
    std::string m_message;
    const std::type_info* m_from;
    const std::type_info* m_to;
};

class CHolder {
public:
    virtual ~CHolder() = default;
    virtual void* Object() = 0;
    virtual const void* Object() const = 0;
    // A new holder with a copy of the held object; the caller owns it.
    virtual CHolder* Clone() const = 0;
};

template <class T>
class CObjHolder final : public CHolder {
public:
    explicit CObjHolder(const T& object) : m_object(Checked(object)) {}

    void* Object() override { return &m_object; }
    const void* Object() const override { return &m_object; }
    CHolder* Clone() const override { return new CObjHolder(m_object); }

    T& Held() { return m_object; }
    const T& Held() const { return m_object; }

private:
    static const T& Checked(const T& object)
    {
        if (typeid(object) != typeid(T))
            throw CObjectSliced("bad cast", typeid(object), typeid(T));
        return object;
    }

    T m_object;
};

}  // namespace OrvalisSDK
