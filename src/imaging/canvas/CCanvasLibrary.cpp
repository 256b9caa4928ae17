#include "imaging/canvas/CCanvasLibrary.h"

#include "core/system/CRandom.h"
#include "imaging/kernels/RowBands.h"

namespace OrvalisSDK {

int32_t CRandomTable::Next()
{
    if (m_count <= 0 || m_values.empty())
        return 0;
    const int32_t index = (m_count - 1) & m_position;
    m_position = index + 1;
    return m_values[static_cast<size_t>(index)];
}

CCanvasLibrary::CCanvasLibrary()
{
    FillRandomTable();
}

CCanvasLibrary::~CCanvasLibrary()
{
    FreeRandomTable();
}

void CCanvasLibrary::FillRandomTable()
{
    m_table.m_seed = 0;
    m_table.m_position = 0;
    m_table.m_count = kRandomCount;
    m_table.m_values.resize(static_cast<size_t>(kRandomCount));
    // The generator's sequence after seeding with 0, drawn on a private state so that
    // building the table cannot disturb (or be disturbed by) another user of the
    // process-wide generator.
    uint32_t state = static_cast<uint32_t>(m_table.m_seed);
    for (int32_t& value : m_table.m_values)
        value = CRandom::Step(state);
}

void CCanvasLibrary::FreeRandomTable()
{
    m_table.m_values.clear();
    m_table.m_values.shrink_to_fit();
    m_table.m_position = 0;
    m_table.m_count = 0;
}

void CCanvasLibrary::SetOperationThreads(unsigned threads)
{
    Kernels::SetBandThreadLimit(threads);
}

unsigned CCanvasLibrary::OperationThreads()
{
    return Kernels::BandThreadLimit();
}

CRandomTableLock CCanvasLibrary::LockRandomTable()
{
    CRandomTableLock holder;
    holder.m_mutex = &m_tableMutex;
    holder.m_table = &m_table;
    holder.m_guard.Reset(new std::lock_guard<std::mutex>(*holder.m_mutex));
    return holder;
}

}  // namespace OrvalisSDK
