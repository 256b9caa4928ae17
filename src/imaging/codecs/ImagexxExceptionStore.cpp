/*
 * Keeps one failure at a time so that it can be thrown again later, outside the catch block that
 * met it. Storing classifies the exception in flight into a holder, or sets a flag for lack of
 * memory or for an unknown type. rethrow_stored then throws from the holder or the flag and leaves
 * the store empty for the next failure. The default holder stays in place throughout.
 */
#include "imaging/codecs/ImagexxExceptionStore.h"

#include <exception>
#include <ios>
#include <typeinfo>

namespace OrvalisSDK {
namespace imagexx {

namespace {

// Holds a clone of an imagexx exception and throws through its rethrow, so the
// most-derived type survives.
class caught_imagexx_exception : public caught_exception {
public:
    // Takes ownership of clone.
    explicit caught_imagexx_exception(exception* clone) : m_clone(clone) {}
    void rethrow() const override { m_clone->rethrow(); }

private:
    std::unique_ptr<exception> m_clone;
};

// A holder for e when its dynamic type is exactly T.
template <class T>
bool capture_exact(const std::exception& e, std::unique_ptr<caught_exception>& out)
{
    // Only an exact match is copied, since copying a derived object as T would slice it. A
    // std::system_error, for instance, does not match std::runtime_error and ends up as an unknown
    // error.
    if (typeid(e) != typeid(T))
        return false;
    out = std::make_unique<specific_caught_exception<T>>(static_cast<const T&>(e));
    return true;
}

}  // namespace

caught_exception::~caught_exception() = default;

exception_store::exception_store(std::unique_ptr<caught_exception> defaultHolder)
    : m_default(std::move(defaultHolder))
{}

exception_store::~exception_store() = default;

void exception_store::clear() noexcept
{
    // Each storing function clears first, so at most one of the holder and the two flags is set.
    // m_default is left alone.
    m_captured.reset();
    m_badAlloc = false;
    m_unknownError = false;
}

void exception_store::store_current() noexcept
{
    clear();
    try {
        // A bad_alloc caught below may be the original exception or come from allocating its
        // holder; both are recorded the same way.
        m_captured = capture_current_exception();
        if (!m_captured)
            m_unknownError = true;
    } catch (const std::bad_alloc&) {
        m_badAlloc = true;
    } catch (...) {
        m_unknownError = true;
    }
}

void exception_store::store(std::unique_ptr<caught_exception> holder) noexcept
{
    clear();
    m_captured = std::move(holder);
    if (!m_captured)
        m_unknownError = true;
}

void exception_store::set_bad_alloc() noexcept
{
    clear();
    m_badAlloc = true;
}

bool exception_store::has_stored() const noexcept
{
    return m_captured || m_badAlloc || m_unknownError;
}

void exception_store::rethrow_stored()
{
    if (m_captured) {
        // The holder is moved out first, so the store is already empty when the exception leaves.
        // It is destroyed during unwinding, so rethrow has to throw a copy, not a reference into
        // the holder.
        const std::unique_ptr<caught_exception> taken = std::move(m_captured);
        taken->rethrow();
    }
    if (m_badAlloc) {
        m_badAlloc = false;
        throw bad_allocation();
    }
    if (m_unknownError) {
        m_unknownError = false;
        if (m_default)
            m_default->rethrow();
        throw bad_allocation();  // only when even the default holder could not be made
    }
}

std::unique_ptr<caught_exception> exception_store::hold(const exception& e)
{
    std::unique_ptr<exception> clone(e.clone());
    // clone keeps ownership until the holder exists, so a failed allocation here frees it;
    // releasing earlier would leak it.
    auto holder = std::make_unique<caught_imagexx_exception>(clone.get());
    clone.release();
    return holder;
}

std::unique_ptr<caught_exception> basic_exception_store::capture_current_exception()
{
    try {
        // Throws the current exception again just to sort it by type; with none in flight this
        // would call std::terminate.
        throw;
    } catch (const exception& e) {
        return hold(e);
    } catch (const std::bad_alloc&) {
        // Passed on to store_current, which records it as a flag and so needs no memory for a
        // holder.
        throw;
    } catch (const std::exception& e) {
        std::unique_ptr<caught_exception> out;
        // The chain stops at the first match. Its order does not matter because types are compared
        // exactly; with no match, out stays null.
        capture_exact<std::length_error>(e, out) || capture_exact<std::domain_error>(e, out) ||
            capture_exact<std::out_of_range>(e, out) || capture_exact<std::invalid_argument>(e, out) ||
            capture_exact<std::logic_error>(e, out) || capture_exact<std::bad_exception>(e, out) ||
            capture_exact<std::bad_cast>(e, out) || capture_exact<std::bad_typeid>(e, out) ||
            capture_exact<std::ios_base::failure>(e, out) || capture_exact<std::range_error>(e, out) ||
            capture_exact<std::overflow_error>(e, out) || capture_exact<std::underflow_error>(e, out) ||
            capture_exact<std::runtime_error>(e, out) || capture_exact<std::exception>(e, out);
        return out;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace imagexx
}  // namespace OrvalisSDK
