#include "core/threads/CWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

#include "core/threads/ParallelFor.h"

namespace OrvalisSDK {

namespace {

// The pool whose worker runs on this thread, if any: a worker must not join itself.
thread_local const CWorkerPool* t_workerOf = nullptr;

}  // namespace

// One loop's items, handed out one at a time to the threads taking part. Workers hold the loop
// by shared pointer, so one that comes after every item was taken finds none and leaves, touching
// only this state. The caller's work is reached only through items taken, and the caller returns
// only once every taken item is finished, so the reference to it never outlives the call.
class CWorkerPool::CLoop {
public:
    CLoop(std::size_t count, const std::function<void(std::size_t)>& work) : m_count(count), m_work(work) {}

    // Runs items until none is left to take.
    void TakeItems()
    {
        for (;;) {
            // Looking first keeps the counter from running far past the end.
            if (m_next.load(std::memory_order_relaxed) >= m_count)
                return;
            const std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_count)
                return;
            if (!m_failed.load(std::memory_order_relaxed))
                RunItem(i);
            Finish(1);
        }
    }

    // Waits until every item is finished, then rethrows the first failure. Once only.
    void Wait()
    {
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_allFinished.wait(lock, [&] { return m_finished.load(std::memory_order_acquire) == m_count; });
            // Taken out: a worker may drop the loop last, and the exception must then not die
            // on that worker while the caller still reads it.
            error = std::move(m_error);
        }
        if (error)
            std::rethrow_exception(error);
    }

    std::size_t helpersWanted = 0;  // guarded by the pool's mutex

private:
    void RunItem(std::size_t i)
    {
        try {
            m_work(i);
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
            }
            m_failed.store(true, std::memory_order_relaxed);
            // Items nobody has taken will not run: they are finished here, at once. Items
            // taken but not started see the failure and are skipped.
            const std::size_t firstUntaken = m_next.exchange(m_count, std::memory_order_relaxed);
            if (firstUntaken < m_count)
                Finish(m_count - firstUntaken);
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
    const std::function<void(std::size_t)>& m_work;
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
    const std::size_t wanted = std::min<std::size_t>(threads > 1 ? threads - 1 : 0, count - 1);
    bool posted = false;
    if (wanted > 0) {
        std::size_t helpers = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_workers.empty())
                StartWorkers();
            helpers = std::min(wanted, m_workers.size());
            if (helpers > 0) {
                loop->helpersWanted = helpers;
                m_waiting.push_back(loop);
                posted = true;
            }
        }
        if (helpers == 1)
            m_wake.notify_one();
        else if (helpers > 1)
            m_wake.notify_all();
    }
    loop->TakeItems();
    if (posted) {
        // Every item is taken: workers that have not come yet need not come.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = std::find(m_waiting.begin(), m_waiting.end(), loop);
        if (it != m_waiting.end())
            m_waiting.erase(it);
    }
    loop->Wait();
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
    const unsigned size = WorkerThreadCount() - 1;
    m_workers.reserve(size);
    try {
        for (unsigned t = 0; t < size; ++t)
            m_workers.emplace_back(&CWorkerPool::WorkerMain, this, m_generation);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started serve, or every caller works alone.
    }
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
