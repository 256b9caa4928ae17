#include "core/threads/CWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>

#include "core/threads/ParallelFor.h"
#include "platform/ProcessFork.h"

namespace OrvalisSDK {

namespace {

// The pool whose worker runs on this thread, if any: a worker must not join itself.
thread_local const CWorkerPool* t_workerOf = nullptr;

// The pool the fork handlers look after (there is one per process; set once, before any worker).
CWorkerPool* s_forkPool = nullptr;

}  // namespace

// One loop's items, handed out one at a time to the threads taking part. Workers hold the loop
// by shared pointer, so one that comes after every item was taken finds none and leaves, touching
// only this state. The caller's work is reached only through items taken, and the caller returns
// only once every taken item is finished, so the reference to it never outlives the call.
class CWorkerPool::CLoop {
public:
    CLoop(std::size_t count, const std::function<void(std::size_t)>& work) : m_count(count), m_work(&work) {}
    // A loop of one item that owns its work (posted work outlives the call that posted it).
    explicit CLoop(std::function<void()> work)
        : m_count(1), m_owned([work = std::move(work)](std::size_t) { work(); }), m_work(&m_owned)
    {}

    // Runs items until none is left to take; whether it took any.
    bool TakeItems()
    {
        bool took = false;
        for (;;) {
            // Looking first keeps the counter from running far past the end.
            if (m_next.load(std::memory_order_relaxed) >= m_count)
                return took;
            const std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_count)
                return took;
            took = true;
            if (!m_failed.load(std::memory_order_relaxed))
                RunItem(i);
            Finish(1);
        }
    }

    bool AllFinished() const { return m_finished.load(std::memory_order_acquire) == m_count; }

    // Finishes every item nobody has taken without running it.
    void DropUntaken()
    {
        const std::size_t firstUntaken = m_next.exchange(m_count, std::memory_order_relaxed);
        if (firstUntaken < m_count)
            Finish(m_count - firstUntaken);
    }

    // Waits until every item is finished, then rethrows the first failure if asked. Once only.
    void Wait(bool rethrow = true)
    {
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_allFinished.wait(lock, [&] { return m_finished.load(std::memory_order_acquire) == m_count; });
            // Taken out: a worker may drop the loop last, and the exception must then not die
            // on that worker while the caller still reads it.
            error = std::move(m_error);
        }
        if (error && rethrow)
            std::rethrow_exception(error);
    }

    std::size_t helpersWanted = 0;  // guarded by the pool's mutex

private:
    void RunItem(std::size_t i)
    {
        try {
            (*m_work)(i);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
            }
            m_failed.store(true, std::memory_order_relaxed);
            // Items nobody has taken will not run: they are finished here, at once. Items
            // taken but not started see the failure and are skipped.
            DropUntaken();
        }
    }

    void Finish(std::size_t items)
    {
        if (m_finished.fetch_add(items, std::memory_order_acq_rel) + items == m_count) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_allFinished.notify_all();
        }
    }

    const std::size_t m_count;
    const std::function<void(std::size_t)> m_owned;  // posted work only
    const std::function<void(std::size_t)>* m_work;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_finished{0};  // run, skipped after a failure, or never taken
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;  // guards m_error; the caller waits on it for the last item
    std::condition_variable m_allFinished;
    std::exception_ptr m_error;
};

CWorkerPool::~CWorkerPool()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        workers = TakeWorkers();
    }
    m_wake.notify_all();
    for (std::thread& worker : workers) {
        // Only when the process exits from inside an item: the exiting thread cannot join
        // itself and ends with the process.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
    }
    Join(workers);
}

void CWorkerPool::Run(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work)
{
    if (count == 0)
        return;
    const auto loop = std::make_shared<CLoop>(count, work);
    const bool posted = Offer(loop, std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count - 1));
    loop->TakeItems();
    if (posted)
        Retract(loop);
    loop->Wait();
}

CWorkerPool::CPosted CWorkerPool::Post(std::function<void()> work)
{
    CPosted posted;
    posted.m_loop = std::make_shared<CLoop>(std::move(work));
    if (Offer(posted.m_loop, 1))
        posted.m_pool = this;
    return posted;
}

bool CWorkerPool::Offer(const std::shared_ptr<CLoop>& loop, std::size_t wanted)
{
    if (wanted == 0)
        return false;
    std::size_t helpers = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_workers.empty())
            StartWorkers();
        helpers = std::min(wanted, m_workers.size());
        if (helpers > 0) {
            loop->helpersWanted = helpers;
            m_waiting.push_back(loop);
        }
    }
    if (helpers == 1)
        m_wake.notify_one();
    else if (helpers > 1)
        m_wake.notify_all();
    return helpers > 0;
}

void CWorkerPool::Retract(const std::shared_ptr<CLoop>& loop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(m_waiting.begin(), m_waiting.end(), loop);
    if (it != m_waiting.end())
        m_waiting.erase(it);
}

CWorkerPool::CPosted& CWorkerPool::CPosted::operator=(CPosted&& other) noexcept
{
    if (this != &other) {
        Withdraw();
        m_pool = other.m_pool;
        m_loop = std::move(other.m_loop);
        other.m_pool = nullptr;
    }
    return *this;
}

CWorkerPool::CPosted::~CPosted()
{
    Withdraw();
}

void CWorkerPool::CPosted::Wait()
{
    if (m_loop)
        m_loop->TakeItems();
    Finish(true);
}

bool CWorkerPool::CPosted::RunIfUntaken()
{
    return m_loop && m_loop->TakeItems();
}

bool CWorkerPool::CPosted::Done() const
{
    return !m_loop || m_loop->AllFinished();
}

void CWorkerPool::CPosted::Withdraw()
{
    if (m_loop)
        m_loop->DropUntaken();
    Finish(false);
}

void CWorkerPool::CPosted::Finish(bool rethrow)
{
    if (!m_loop)
        return;
    // Emptied first, so a handle whose work threw is empty when the failure reaches the caller.
    const std::shared_ptr<CLoop> loop = std::move(m_loop);
    m_loop.reset();
    if (m_pool)
        m_pool->Retract(loop);
    m_pool = nullptr;
    loop->Wait(rethrow);
}

std::size_t CWorkerPool::WorkerCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers.size();
}

void CWorkerPool::Cleanup()
{
    if (t_workerOf == this)
        return;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers = TakeWorkers();
    }
    m_wake.notify_all();
    Join(workers);
}

void CWorkerPool::StartWorkers()
{
    if (m_closed)
        return;
    RegisterForkHandlers(this);
    const unsigned size = WorkerThreadCount() - 1;
    m_workers.reserve(size);
    try {
        for (unsigned t = 0; t < size; ++t)
            m_workers.emplace_back(&CWorkerPool::WorkerMain, this, m_generation);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started serve, or every caller works alone.
    }
}

void CWorkerPool::RegisterForkHandlers(CWorkerPool* pool)
{
    static std::once_flag once;
    std::call_once(once, [pool] {
        s_forkPool = pool;
        // Held across the fork, so the child's copy of the pool is never caught half-changed.
        Platform::OnFork([] { s_forkPool->m_mutex.lock(); }, [] { s_forkPool->m_mutex.unlock(); },
                         [] { s_forkPool->ForgetThreadsAfterFork(); });
    });
}

void CWorkerPool::ForgetThreadsAfterFork()
{
    // The copied mutex is held by the forking thread (this one) and the wake-up's copied state
    // counts waiters that do not exist here: both start afresh. The workers' handles and the
    // waiting loops are left unfreed on purpose: a joinable handle cannot be destroyed, and a
    // loop's own lock may have been held by a thread that is not here.
    new (&m_mutex) std::mutex;
    new (&m_wake) std::condition_variable;
    new std::vector<std::thread>(std::move(m_workers));
    new std::deque<std::shared_ptr<CLoop>>(std::move(m_waiting));
    m_workers.clear();
    m_waiting.clear();
    ++m_generation;
    t_workerOf = nullptr;
}

std::vector<std::thread> CWorkerPool::TakeWorkers()
{
    ++m_generation;
    m_waiting.clear();  // their callers finish them alone
    std::vector<std::thread> workers;
    workers.swap(m_workers);
    return workers;
}

void CWorkerPool::Join(std::vector<std::thread>& workers)
{
    for (std::thread& worker : workers)
        if (worker.joinable())
            worker.join();
}

void CWorkerPool::WorkerMain(std::uint64_t generation)
{
    t_workerOf = this;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_generation != generation || !m_waiting.empty(); });
        if (m_generation != generation)
            return;
        std::shared_ptr<CLoop> loop = m_waiting.front();
        if (--loop->helpersWanted == 0)
            m_waiting.pop_front();
        lock.unlock();
        loop->TakeItems();
        loop.reset();
        lock.lock();
    }
}

}  // namespace OrvalisSDK
