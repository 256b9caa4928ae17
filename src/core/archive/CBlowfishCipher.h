#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace OrvalisSDK {

// The 64-bit block cipher of the enciphered archives: standard 16-round Blowfish.
// Each 8-byte block is read as two little-endian 32-bit halves (left = bytes 0..3,
// right = bytes 4..7); Encode/Decode work block by block (ECB) with zero padding.
// The cipher owns its key tables; they are read-only once keyed, so one keyed cipher
// may serve several threads.
class CBlowfishCipher {
public:
    CBlowfishCipher();
    ~CBlowfishCipher();
    CBlowfishCipher(const CBlowfishCipher&) = delete;
    CBlowfishCipher& operator=(const CBlowfishCipher&) = delete;

    // Standard key schedule; the key is taken cyclically as big-endian words.
    // Blowfish accepts 1 to 56 key bytes; an empty key leaves the tables at pi.
    void Initialise(const unsigned char* key, unsigned keyLength);

    void EncipherBlock(std::uint32_t& left, std::uint32_t& right) const;
    void DecipherBlock(std::uint32_t& left, std::uint32_t& right) const;

    // Length rounded up to the next multiple of 8 (64-bit, so no length wraps).
    static std::uint64_t GetOutputLength(std::uint64_t length) { return (length + 7) & ~std::uint64_t(7); }

    // Copies source to destination (when they differ), zero-fills the destination up to
    // the padded length and enciphers it in place. The destination must hold
    // GetOutputLength(length) bytes. Returns the padded length.
    std::size_t Encode(const unsigned char* source, unsigned char* destination, std::size_t length) const;

    // Copies source to destination (when they differ) and deciphers its 8-byte blocks in
    // place; length is a multiple of 8 in every use (a ragged tail is left as it is).
    void Decode(const unsigned char* source, unsigned char* destination, std::size_t length) const;

    // Deciphers the GetOutputLength(length) stored bytes at source and delivers exactly
    // length bytes to destination, dropping the padding; destination needs no room for it.
    void DecodeTo(const unsigned char* source, unsigned char* destination, std::size_t length) const;

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
};

}  // namespace OrvalisSDK
