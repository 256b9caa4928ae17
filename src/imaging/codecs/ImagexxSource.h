#pragma once
// Byte sources of the image codec layer: the abstract source the loaders read from, and
// iterator_source over a range of a byte vector. An iterator_source advances the caller's
// own position iterator, so a second source built later over the same variables continues
// where the first stopped (the header and the raster are read through two sources).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvalisSDK {
namespace imagexx {

class source {
public:
    virtual ~source();
    // Copies up to n bytes into buffer; the number delivered, 0 at the end.
    virtual std::size_t read(char* buffer, std::size_t n) = 0;
    // Passes over up to n bytes; the number skipped, 0 at the end.
    virtual std::size_t skip(std::size_t n) = 0;
    // Bytes still to come, or SIZE_MAX when the source cannot tell. Lets a loader check what a
    // header declares against what the file can hold before it allocates for it.
    virtual std::size_t remaining() const;
};

class iterator_source : public source {
public:
    using iterator = std::vector<uint8_t>::const_iterator;

    // position must outlive the source; it is advanced by every read and skip.
    iterator_source(iterator& position, iterator end);
    std::size_t read(char* buffer, std::size_t n) override;
    std::size_t skip(std::size_t n) override;
    std::size_t remaining() const override;

private:
    iterator* m_position;
    iterator m_end;
};

}  // namespace imagexx
}  // namespace OrvalisSDK
