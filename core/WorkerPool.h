// WorkerPool: a few threads that run pure computations (decoding a picture,
// filling a vertex slice) next to the main thread, for work that has no
// other order than its result.
//
// Contract:
// - Submit(job) queues the job and returns its task; the workers take
//   queued tasks in order. A job must touch nothing another thread uses
//   meanwhile: no device, no trace log, no file stream, no singleton.
// - Task::Wait() returns once the job has run: if no worker has taken it
//   yet, the caller runs it itself, so waiting never sits behind other
//   queued jobs. While a worker runs it, the caller takes queued jobs of
//   the pool (in order) and runs them meanwhile, so that no processor idles
//   while there is work; a job must therefore never wait for its waiter.
//   Task::Cancel() drops a job no worker has taken (it never runs) and
//   otherwise waits for it. Either may be called again.
// - A pool of 0 workers runs every job inside Wait (and none at Submit), so
//   results never depend on the number of workers, only the time they take.
// - GetWorkerPool() is the process's pool, made on first use with one
//   worker fewer than the processors the process may use, at most
//   kMaxWorkers. The pool's destructor drops the jobs not started and joins
//   its threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    static constexpr int kMaxWorkers = 3;

    class Task {
    public:
        void Wait();
        void Cancel();
        bool Done() const { return state.load() == kDone; }

    private:
        friend class WorkerPool;
        enum : int { kQueued, kRunning, kDone };
        // The one who moves the state from queued to running runs the job.
        bool Claim();
        void Run();

        std::function<void()> job;
        WorkerPool* pool = nullptr;  // whose queue a waiter helps with
        std::atomic<int> state{kQueued};
        std::mutex mutex;
        std::condition_variable finished;
    };

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::shared_ptr<Task> Submit(std::function<void()> job);
    int Workers() const { return static_cast<int>(threads.size()); }

private:
    void Work();
    // The first queued task, out of the queue; null when none is queued.
    std::shared_ptr<Task> TakeQueued();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Task>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

WorkerPool* GetWorkerPool();
