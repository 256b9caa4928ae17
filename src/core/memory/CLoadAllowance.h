#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace OrvalisSDK {

// What one load (a model with everything it names, or one environment package) may spend where
// the file's bytes turn into work: bytes inflated or unpacked from packages (nested ones too, in
// memory or on disk), bytes of geometry staged before the scene holds it, and decoder work. A
// small file can describe gigabytes or hours; each place that turns bytes into work charges
// what it is about to spend here first, so a shape nobody listed is bounded as well. The decoded
// images of a load keep their own byte budget (the image limits).
// The loader owns the allowance and installs it on its thread with a Scope for the load's time;
// code below reaches it through Current(), so no importer signature carries it.
// The limits are safety limits, not a judgement of the scene: the render tool's --load-limits
// and the variable QUENBRIDGE_LOAD_LIMITS raise or lift them.
class CLoadAllowance {
public:
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);
    enum class Kind { unpack, geometry, decode, count };
    struct Limits {
        // Ordinary work stays far below each default; the worst file they accept costs seconds
        // and well under a gigabyte of memory or disk.
        // Bytes inflated or unpacked, on disk or in memory, every package of the load (nested
        // ones too) counted: a real package holds a document and its prints, tens of megabytes
        // (the pallet of 300 cartons written out is a 71 MB document); the limit keeps what a
        // hostile one writes to the temporary folder well under a gigabyte.
        std::uint64_t unpackBytes = std::uint64_t(768) << 20;
        // Staged geometry bytes, every copy counted: a pallet of 300 cartons of 10 000 triangles
        // written out in full stages 391 MB (a 75 MB file, 3 million triangles), the same pallet
        // shared 1.5 MB, 3 000 shared sample cartons 0.5 MB.
        std::uint64_t geometryBytes = std::uint64_t(768) << 20;
        // Decoder work, in bytes of coefficients passed over (a JPEG block of one scan is 128).
        // The most ordinary work asks is under 5 GB: a package of 42 progressive 2048-pixel faces
        // at 4:4:4 (14 passes over 65 536 blocks a face); an 8192-pixel progressive print is 1.9 GB.
        // A file of hundreds of empty scans passes over about 4 GB a second, so this is reached
        // in about two.
        std::uint64_t decodeBytes = std::uint64_t(8192) << 20;
    };

    static const char* VariableName();
    // The limits of every load from now on (process-wide, like the importers' other settings).
    static void SetLimits(const Limits& limits);
    static Limits CurrentLimits();
    // Reads text of the form "unpack=MB,geometry=MB,decode=MB" (any of them, in any order; MB a
    // number of megabytes or "none"), or "none" alone, over limits. Anything else answers false
    // with a one-line reason in error and leaves limits as they were.
    static bool ParseLimits(const std::string& text, Limits& limits, std::string& error);
    // Sets the limits from the variable when it is set; false with the reason when it does not read.
    static bool ApplyVariable(std::string& error);
    // How a user raises the limit of kind.
    static std::string RaiseHint(Kind kind);
    static const char* Key(Kind kind);

    explicit CLoadAllowance(const Limits& limits = CurrentLimits());
    CLoadAllowance(const CLoadAllowance&) = delete;
    CLoadAllowance& operator=(const CLoadAllowance&) = delete;

    // Takes amount of kind when it fits beside what is taken; otherwise takes nothing, records
    // the refusal (the first one stays) and answers false. what says what was being done, as the
    // refusal line starts: "the packages would unpack", "the staged geometry would take", "decoding the images would pass over".
    // Safe to call from several threads at once.
    bool Charge(Kind kind, std::uint64_t amount, const char* what);
    std::uint64_t Used(Kind kind) const;
    std::uint64_t Left(Kind kind) const;
    std::uint64_t Limit(Kind kind) const;

    // "a safety limit was reached: <what> more than N MB; raise it ..." of the first refusal;
    // empty while nothing was refused.
    std::string Refusal() const;
    bool Refused() const;
    // Whether a charge of kind was refused: a step that tolerates a failure of its own (a
    // document a model names) still ends the load when the load's allowance stopped it.
    bool Refused(Kind kind) const;

    // The allowance of the load running on this thread; null outside a load, where nothing is
    // charged (Charge on the static helpers below then always succeeds).
    static CLoadAllowance* Current();
    // Charges the current allowance, if there is one; true outside a load.
    static bool ChargeCurrent(Kind kind, std::uint64_t amount, const char* what);

    // Installs an allowance as the current one of this thread for its lifetime; scopes nest, and
    // a worker thread of a load installs the load's allowance to charge it.
    class Scope {
    public:
        explicit Scope(CLoadAllowance* allowance);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CLoadAllowance* m_previous;
    };

    // What Meter::Take throws when the current allowance refuses: the refusal line.
    class Exceeded : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Charges the many small amounts of a hot loop (a triangle staged, a corner's coordinates)
    // to the current allowance a block at a time, so the loop meets the shared counter once a
    // block rather than once an amount; what is left of the last block stays charged. A load
    // that passes the limit stops where it is: Take throws Exceeded.
    class Meter {
    public:
        Meter(Kind kind, const char* what) : m_kind(kind), m_what(what) {}
        void Take(std::uint64_t amount)
        {
            if (amount <= m_credit)
                m_credit -= amount;
            else
                Refill(amount);
        }

    private:
        void Refill(std::uint64_t amount);
        Kind m_kind;
        const char* m_what;
        std::uint64_t m_credit = 0;
    };

private:
    std::uint64_t m_limits[static_cast<int>(Kind::count)];
    std::atomic<std::uint64_t> m_used[static_cast<int>(Kind::count)];
    std::atomic<bool> m_refused[static_cast<int>(Kind::count)];
    mutable std::mutex m_mutex;
    std::string m_refusal;
};

}  // namespace OrvalisSDK
