#pragma once
// CCanvasLibrary: the imaging singleton holding the canvas trace switch and a table of
// pseudo-random numbers (seed 0) that the float canvas's uniform noise reads instead of
// calling the generator. The table is read only under its lock (CRandomTableLock).

#include "core/memory/CPtr.h"
#include "core/memory/CSingleton.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace OrvalisSDK {

struct CRandomTable {
    int32_t m_seed = 0;
    int32_t m_position = 0;
    int32_t m_count = 0;
    std::vector<int32_t> m_values;

    // The value at the read position; reading wraps after m_count values.
    int32_t Next();
};

// Holds the table's mutex while it or a copy of m_guard lives. A thread holding one must
// not ask for a second.
struct CRandomTableLock {
    std::mutex* m_mutex = nullptr;
    CRandomTable* m_table = nullptr;
    CPtr<std::lock_guard<std::mutex>> m_guard;
};

class CCanvasLibrary : public CSingleton<CCanvasLibrary> {
public:
    static constexpr int32_t kRandomCount = 0x100000;

    // Never switched on in this system: the trace text is built only when it is.
    bool TraceEnabled() const { return m_traceEnabled; }

    void FillRandomTable();
    void FreeRandomTable();
    int32_t RandomSeed() const { return m_table.m_seed; }
    void RewindRandom() { m_table.m_position = 0; }
    CRandomTableLock LockRandomTable();

    void Cleanup() override {}

    // Threads one operation on a large canvas may use (filters, resampling, conversions), the
    // calling thread included: 1 keeps every operation on the calling thread; 0 restores the
    // default, the machine's worker count. Output bytes are the same for every setting. Static:
    // setting it does not create the library.
    static void SetOperationThreads(unsigned threads);
    static unsigned OperationThreads();

protected:
    CCanvasLibrary();
    ~CCanvasLibrary() override;

private:
    bool m_traceEnabled = false;
    // Guards m_table for its readers; apart from the singleton's creation mutex.
    std::mutex m_tableMutex;
    CRandomTable m_table;
};

}  // namespace OrvalisSDK
