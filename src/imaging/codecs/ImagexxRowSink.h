#pragma once
// Where a loader puts the rows it decodes. The loaders' read_raster takes any output
// iterator and wraps it in an iterator_row_sink; appending to a vector through a
// back_insert_iterator goes through the vector's range insert (one copy per row, one
// reservation per image) rather than byte by byte.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace OrvalisSDK {
namespace imagexx {

class row_sink {
public:
    virtual ~row_sink() = default;
    // Called once before the first row with the raster's total size in bytes.
    virtual void expect(std::size_t /*totalBytes*/) {}
    // Where the next row of n bytes may be decoded in place, or null (the default) to have
    // it decoded into the loader's own buffer. Either way the row is then appended.
    virtual unsigned char* row_target(std::size_t /*n*/) { return nullptr; }
    // Appends one row (or, for an interlaced image, the whole raster). bytes may be the
    // pointer row_target gave, holding the row already.
    virtual void append(const unsigned char* bytes, std::size_t n) = 0;
};

namespace detail {

template <class OutputIterator>
void reserve_for(OutputIterator&, std::size_t)
{}

template <class OutputIterator>
void append_to(OutputIterator& out, const unsigned char* bytes, std::size_t n)
{
    out = std::copy(bytes, bytes + n, out);
}

// The container of a back_insert_iterator, through the protected member the standard
// gives it.
template <class Container>
Container& container_of(std::back_insert_iterator<Container>& it)
{
    struct access : std::back_insert_iterator<Container> {
        static Container* get(std::back_insert_iterator<Container>& i) { return i.*(&access::container); }
    };
    return *access::get(it);
}

template <class T, class A>
void reserve_for(std::back_insert_iterator<std::vector<T, A>>& out, std::size_t n)
{
    std::vector<T, A>& v = container_of(out);
    v.reserve(v.size() + n);
}

template <class T, class A>
void append_to(std::back_insert_iterator<std::vector<T, A>>& out, const unsigned char* bytes, std::size_t n)
{
    std::vector<T, A>& v = container_of(out);
    v.insert(v.end(), bytes, bytes + n);
}

}  // namespace detail

template <class OutputIterator>
class iterator_row_sink : public row_sink {
public:
    explicit iterator_row_sink(OutputIterator& out) : m_out(out) {}
    void expect(std::size_t totalBytes) override { detail::reserve_for(m_out, totalBytes); }
    void append(const unsigned char* bytes, std::size_t n) override { detail::append_to(m_out, bytes, n); }

private:
    OutputIterator& m_out;
};

}  // namespace imagexx
}  // namespace OrvalisSDK
