#pragma once
// The exception family of the image codec layer (namespace imagexx). Every type can copy
// itself to the heap (clone) and throw a copy of its most-derived type (rethrow), which is
// how an exception raised inside a codec callback survives the jump back out of the C
// codec and is thrown again, with its own type, once the codec call has returned.

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace OrvalisSDK {
namespace imagexx {

class exception {
public:
    virtual ~exception();
    // A new heap copy of the most-derived exception; the caller owns it.
    virtual exception* clone() const = 0;
    // Throws a copy of the most-derived exception.
    virtual void rethrow() const = 0;
};

// Implements clone and rethrow for T. Base is the exception class T extends (its
// constructors are inherited); for the roots of the family it is exception itself. Each
// level overrides the one below, so every concrete type clones and throws as itself.
template <class T, class Base = exception>
class auto_exception_impl : public Base {
public:
    using Base::Base;
    exception* clone() const override { return new T(static_cast<const T&>(*this)); }
    void rethrow() const override { throw static_cast<const T&>(*this); }
};

// Thrown when the raster or its details are asked for outside the header-read state.
class load_order_error : public std::runtime_error, public auto_exception_impl<load_order_error> {
public:
    load_order_error();
};

class codec_failure : public std::runtime_error, public auto_exception_impl<codec_failure> {
public:
    explicit codec_failure(const std::string& message);
};

// A codec could not decode the data; details() carries the codec's own words. Copies
// share the details text, so copying never allocates.
class decompression_failure : public auto_exception_impl<decompression_failure, codec_failure> {
public:
    explicit decompression_failure(const std::string& details);
    const std::string& details() const { return *m_details; }

protected:
    decompression_failure(const char* message, const std::string& details);

private:
    std::shared_ptr<const std::string> m_details;
};

// The bytes a source can deliver ran out. No message of its own.
class source_depleted : public auto_exception_impl<source_depleted> {};

class iterator_range_depleted : public auto_exception_impl<iterator_range_depleted, source_depleted>,
                                public std::runtime_error {
public:
    iterator_range_depleted();
};

// The standard bad_alloc the layer throws for memory exhaustion inside a codec, with the
// text "bad allocation".
class bad_allocation : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

}  // namespace imagexx
}  // namespace OrvalisSDK
