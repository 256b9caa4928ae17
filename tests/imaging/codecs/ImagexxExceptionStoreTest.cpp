/*
 * Checks how an exception is parked in a store and thrown again later with its type and text
 * intact. The round-trip helper throws, stores the current exception, rethrows it and records what
 * came out, which a table of cases compares with the expected result. The other tests drive the
 * store directly to fix which record wins and when the default is used, and check the messages,
 * base classes and cloning of the exception types that the store relies on.
 */
#include "imaging/codecs/ImagexxExceptionStore.h"
#include "imaging/codecs/JpegxxLoader.h"
#include "imaging/codecs/PngxxLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace OrvalisSDK;

namespace {

// Its exact type is unknown to the store although its base is a standard type, so it shows that a
// stored exception is not sliced down to std::runtime_error.
struct derived_error : std::runtime_error {
    derived_error() : std::runtime_error("derived") {}
};

imagexx::basic_exception_store MakeStore()
{
    // The held exception is the default, thrown whenever the store has no better record of an
    // error.
    return imagexx::basic_exception_store(imagexx::exception_store::hold(
        pngxx::decompression_failure("An unknown decompression error occurred")));
}

// Stores what thrower throws, rethrows it, and reports the dynamic type and text that came out.
struct Outcome {
    // std::type_index has no default constructor; void marks an outcome in which nothing was
    // caught.
    std::type_index type = typeid(void);
    std::string what;
};

// The thrower has to throw: otherwise nothing is stored and the check after the first try block
// fails.
Outcome RoundTrip(imagexx::exception_store& store, const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        // Must run inside the handler, while the thrown object is still the current exception.
        store.store_current();
    }
    EXPECT_TRUE(store.has_stored());
    try {
        store.rethrow_stored();
    } catch (const std::exception& e) {
        // Caught by reference, so typeid gives the dynamic type, not std::exception.
        return {typeid(e), e.what()};
    } catch (const imagexx::exception& e) {
        return {typeid(e), ""};
    } catch (...) {
        // No case expects int, so a store that let the thrown 42 through unchanged would fail its
        // case.
        return {typeid(int), ""};
    }
    ADD_FAILURE() << "nothing was rethrown";
    return {};
}

}  // namespace

// Each case: what a callback's source throws, and the type and text the loader's caller sees.
TEST(ImagexxExceptionStore, CapturesOnlyTypesItCanRebuild)
{
    // This is the what() text of the default exception; its details string is a different one and
    // is checked separately below.
    const std::string unknown = "The PNG codec failed to decompress the encoded raster data";
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::type_index type;
        std::string what;
    };
    // Listed standard types come back as themselves, library types as their most derived type, and
    // std::bad_alloc as the library's own allocation error. The last two cases fall back to the
    // default. Where the text of what() depends on the standard library, the expected string is
    // taken from a fresh object.
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("r"); }, typeid(std::runtime_error), "r"},
        {"out_of_range", [] { throw std::out_of_range("o"); }, typeid(std::out_of_range), "o"},
        {"invalid_argument", [] { throw std::invalid_argument("i"); }, typeid(std::invalid_argument), "i"},
        {"logic_error", [] { throw std::logic_error("l"); }, typeid(std::logic_error), "l"},
        {"underflow_error", [] { throw std::underflow_error("u"); }, typeid(std::underflow_error), "u"},
        {"bad_cast", [] { throw std::bad_cast(); }, typeid(std::bad_cast), std::bad_cast().what()},
        {"ios failure", [] { throw std::ios_base::failure("f"); }, typeid(std::ios_base::failure),
         std::ios_base::failure("f").what()},
        {"std::exception", [] { throw std::exception(); }, typeid(std::exception), std::exception().what()},
        {"imagexx, most derived kept", [] { throw jpegxx::cmyk_colorspace_limitation(); },
         typeid(jpegxx::cmyk_colorspace_limitation), "CMYK JPEG images are not supported."},
        {"range depleted", [] { throw imagexx::iterator_range_depleted(); },
         typeid(imagexx::iterator_range_depleted), "The input data range ended prematurely"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, typeid(imagexx::bad_allocation), "bad allocation"},
        {"derived standard type", [] { throw derived_error(); }, typeid(pngxx::decompression_failure),
         unknown},
        {"foreign type", [] { throw 42; }, typeid(pngxx::decompression_failure), unknown},
    };
    // One store serves all cases, so a record left over from one case would show up in the next.
    imagexx::basic_exception_store store = MakeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = RoundTrip(store, c.thrower);
        EXPECT_EQ(out.type, c.type) << out.type.name();
        EXPECT_EQ(out.what, c.what);
        EXPECT_FALSE(store.has_stored()) << "rethrow empties the store";
    }
}

TEST(ImagexxExceptionStore, LatestRecordWinsAndDefaultCarriesDetails)
{
    imagexx::basic_exception_store store = MakeStore();
    EXPECT_NO_THROW(store.rethrow_stored());  // empty: nothing happens

    store.store_new<jpegxx::decompression_failure>("first");
    store.set_bad_alloc();
    // The allocation error was recorded last and wins over the stored failure; the rethrow then
    // clears both, as the next check shows.
    EXPECT_THROW(store.rethrow_stored(), std::bad_alloc);
    EXPECT_FALSE(store.has_stored());

    // The same two records in reverse order: now the stored failure has to win, so neither kind
    // has a fixed priority.
    store.set_bad_alloc();
    store.store_new<jpegxx::decompression_failure>("second");
    try {
        store.rethrow_stored();
        FAIL();
    } catch (const jpegxx::decompression_failure& e) {
        EXPECT_EQ(e.details(), "second");
    }

    // A null holder is an unknown error: the default holder is thrown, and stays for next time.
    for (int round = 0; round < 2; ++round) {
        store.store(nullptr);
        try {
            store.rethrow_stored();
            FAIL();
        } catch (const pngxx::decompression_failure& e) {
            EXPECT_EQ(e.details(), "An unknown decompression error occurred");
        }
    }
}

TEST(ImagexxExceptions, MessagesAndCatchability)
{
    try {
        throw imagexx::load_order_error();
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match only at the start, so this compares the prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(std::string(e.what()).rfind("An attempt was made to query the details of raster before", 0),
                  0u);
    }
    try {
        throw jpegxx::cmyk_colorspace_limitation();
    } catch (const imagexx::codec_failure& e) {
        EXPECT_STREQ(e.what(), "CMYK JPEG images are not supported.");
        // One object is reachable through several bases: caught as a codec failure, it also casts
        // to the general decompression failure and, below, to the JPEG exception base. what() and
        // details() carry different texts.
        const auto* failure = dynamic_cast<const imagexx::decompression_failure*>(&e);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->details(), "The jpegxx library does not support CMYK JPEG images.");
        EXPECT_NE(dynamic_cast<const jpegxx::exception*>(&e), nullptr);
    }
    EXPECT_STREQ(jpegxx::decompression_failure("d").what(),
                 "The JPEG codec failed to decompress the encoded raster data");
    EXPECT_STREQ(pngxx::decompression_failure("d").what(),
                 "The PNG codec failed to decompress the encoded raster data");
    EXPECT_STREQ(imagexx::decompression_failure("d").what(),
                 "The codec failed to decompress the encoded raster data");

    // clone and rethrow through the base keep the most-derived type and its details.
    const pngxx::decompression_failure original("zlib said no");
    // The call goes through the base reference, so only a virtual clone can keep the derived type;
    // the caller owns the copy.
    const std::unique_ptr<imagexx::exception> copy(static_cast<const imagexx::exception&>(original).clone());
    try {
        copy->rethrow();
        FAIL();
    } catch (const pngxx::decompression_failure& e) {
        EXPECT_EQ(e.details(), "zlib said no");
    }
    try {
        // The rethrown exception must also be catchable as the broader source_depleted, not just
        // under its exact type.
        static_cast<const imagexx::exception&>(imagexx::iterator_range_depleted()).rethrow();
        FAIL();
    } catch (const imagexx::source_depleted&) {}
}
