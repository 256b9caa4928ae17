#pragma once
// The exception store of a codec loader: a codec callback may not let an exception pass
// through the C codec's frames, so it records the failure here, jumps back to the guarded
// call, and the guarded call throws it again once the codec has returned. The store owns
// the captured holder and a default holder (the codec's "unknown error").

#include "imaging/codecs/ImagexxExceptions.h"

#include <memory>

namespace OrvalisSDK {
namespace imagexx {

// A captured exception that can be thrown again.
class caught_exception {
public:
    virtual ~caught_exception();
    virtual void rethrow() const = 0;
};

// A copy of a standard exception of exactly type T.
template <class T>
class specific_caught_exception : public caught_exception {
public:
    explicit specific_caught_exception(const T& caught) : m_caught(caught) {}
    void rethrow() const override { throw T(m_caught); }

private:
    T m_caught;
};

class exception_store {
public:
    // defaultHolder is thrown for a failure the store could not classify.
    explicit exception_store(std::unique_ptr<caught_exception> defaultHolder);
    virtual ~exception_store();
    exception_store(const exception_store&) = delete;
    exception_store& operator=(const exception_store&) = delete;

    // Classifies the exception in flight (call only inside a catch block): a holder that
    // rethrows it with its own type, or null when its type is not preserved. The standard
    // bad_alloc propagates.
    virtual std::unique_ptr<caught_exception> capture_current_exception() = 0;

    // Replaces whatever is stored by the exception in flight (call only inside a catch block).
    void store_current() noexcept;
    // Replaces whatever is stored by holder; a null holder records an unknown error.
    void store(std::unique_ptr<caught_exception> holder) noexcept;
    // Records a failure of a callback's own. Running out of memory while building its
    // holder records the bad allocation instead.
    template <class E, class... Args>
    void store_new(const Args&... args) noexcept
    {
        try {
            store(hold(E(args...)));
        } catch (const std::bad_alloc&) {
            set_bad_alloc();
        } catch (...) {
            store(nullptr);
        }
    }
    void set_bad_alloc() noexcept;
    bool has_stored() const noexcept;
    // Throws what is stored and empties the store: the captured holder, else bad_allocation,
    // else the default holder. Nothing stored: returns.
    void rethrow_stored();

    // A holder that rethrows a copy of e with e's most-derived type.
    static std::unique_ptr<caught_exception> hold(const exception& e);

private:
    void clear() noexcept;

    std::unique_ptr<caught_exception> m_captured;
    std::unique_ptr<caught_exception> m_default;
    bool m_badAlloc = false;
    bool m_unknownError = false;
};

// Preserves imagexx exceptions and the standard exceptions of the library's own exact
// types; anything else (a derived type, a foreign exception) is an unknown error.
class basic_exception_store : public exception_store {
public:
    using exception_store::exception_store;
    std::unique_ptr<caught_exception> capture_current_exception() override;
};

}  // namespace imagexx
}  // namespace OrvalisSDK
