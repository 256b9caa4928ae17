#pragma once
// The process-wide pool of worker threads that parallel loops (ParallelFor) run on.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/memory/CSingleton.h"

namespace OrvalisSDK {

// Holds WorkerThreadCount() - 1 threads (the thread that runs a loop is always one more). They
// start with the first loop that asks for help, never at load, and are joined when the library
// is unloaded or the process exits, or by Cleanup (the next loop then starts them again).
//
// A loop's caller takes items itself and waits only for items a worker has already taken: a
// worker that is busy with another loop, or starts late, never holds it up, and where no worker
// can be started the caller runs every item alone. Loops may nest (an item may run a loop) and
// may be run from any number of threads at once; the threads doing work are then the callers
// and the pool's own, never more.
//
// A child process made by fork has none of the workers: the pool forgets them there (without
// joining) and starts its own with the child's first loop. A loop running while the process
// forks must not be waited for in the child.
//
// Locks: the pool's mutex (the loops waiting for workers, and the workers) and each loop's
// completion mutex are leaves: no other lock is taken and nothing is called while either is held.
class CWorkerPool : public CSingleton<CWorkerPool> {
    class CLoop;

public:
    // One piece of work handed over by Post (move-only; an empty one is done). Destroying it
    // withdraws the work, so whatever the work uses may go once the handle has gone.
    class CPosted {
    public:
        CPosted() = default;
        CPosted(CPosted&& other) noexcept = default;
        CPosted& operator=(CPosted&& other) noexcept;
        ~CPosted();

        // Runs the work on this thread if no worker has taken it yet, else waits until it is
        // done; what it threw is rethrown here. The handle is empty afterwards.
        void Wait();
        // Drops the work if no worker has taken it yet, else waits until it is done; what it
        // threw is dropped. The handle is empty afterwards.
        void Withdraw();
        // Runs the work on this thread if no worker has taken it yet (what it throws is kept
        // for Wait); false when a worker has it or it is done. Never waits.
        bool RunIfUntaken();
        // Whether the work has finished (or the handle is empty). Never waits.
        bool Done() const;

    private:
        friend class CWorkerPool;
        void Finish(bool rethrow);

        CWorkerPool* m_pool = nullptr;  // set while the work may be waiting for a worker
        std::shared_ptr<CLoop> m_loop;
    };

    // Runs work(i) for every i in [0, count) on the calling thread and up to threads - 1 of the
    // pool's workers; items are handed out one at a time. Returns when every item taken is
    // done. The first exception thrown by an item is rethrown here after that; items not yet
    // started when it was thrown do not run.
    void Run(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

    // Hands work to the first worker that comes free and returns at once, so the caller can go
    // on (with more work, or with the results of earlier work) while it runs. Work is taken
    // oldest first; no worker may ever come, so whoever needs it done calls Wait, which runs it
    // on the spot if it is still waiting.
    CPosted Post(std::function<void()> work);

    // The workers running now: 0 before the first loop that asked for help, after Cleanup, or
    // where no thread could be started.
    std::size_t WorkerCount();

    // Stops and joins the workers; loops running meanwhile are finished by their callers. The
    // next loop that asks for help starts them again. Refused (a no-op) inside an item run by a
    // worker, which cannot join itself.
    void Cleanup() override;

protected:
    CWorkerPool() = default;
    ~CWorkerPool() override;

private:
    // Queues loop for up to `wanted` workers; false where none serves it (it is not queued).
    bool Offer(const std::shared_ptr<CLoop>& loop, std::size_t wanted);
    // Takes loop off the queue: its items are all taken, workers that have not come need not.
    void Retract(const std::shared_ptr<CLoop>& loop);

    // Both with m_mutex held.
    void StartWorkers();
    std::vector<std::thread> TakeWorkers();

    void WorkerMain(std::uint64_t generation);
    // The child's side of a fork: the workers, and any thread waiting on the pool, are gone.
    void ForgetThreadsAfterFork();
    static void RegisterForkHandlers(CWorkerPool* pool);
    void Join(std::vector<std::thread>& workers);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<CLoop>> m_waiting;  // loops that want more workers, oldest first
    std::vector<std::thread> m_workers;
    std::uint64_t m_generation = 0;  // a worker of an earlier generation leaves
    bool m_closed = false;           // the pool is dying: no worker starts again
};

}  // namespace OrvalisSDK
