/*
 * Runs submitted jobs on worker threads, with waiting threads helping out. Submit wraps a job in a
 * shared Task and queues it; workers, waiters and cancellers compete for it through Claim, whose
 * atomic step from queued to running lets one of them win. The winner brings the task to done and,
 * after running a job, wakes those blocked on it. The pool's mutex guards the queue and the
 * stopping flag, while each task has its own mutex for its condition variable.
 */
#include "core/WorkerPool.h"

#include <algorithm>

#include "platform/Processors.h"

bool WorkerPool::Task::Claim() {
    int expected = kQueued;
    return state.compare_exchange_strong(expected, kRunning);
}

void WorkerPool::Task::Run() {
    job();
    job = nullptr;  // what the job holds goes with it, not with the task
    {
        // Storing under the mutex keeps a waiter from testing the state, missing the notify and
        // then sleeping for good.
        std::lock_guard<std::mutex> lock(mutex);
        state.store(kDone);
    }
    finished.notify_all();
}

void WorkerPool::Task::Wait() {
    if (Claim()) {
        Run();
        return;
    }
    // A worker runs it: the queue's next jobs are run here meanwhile.
    while (pool != nullptr && state.load() != kDone) {
        std::shared_ptr<Task> other = pool->TakeQueued();
        if (!other) break;
        // A task claimed by its own waiter stays in the queue, so one taken here may already be
        // running or done; Claim then fails and it is skipped.
        if (other->Claim()) other->Run();
    }
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return state.load() == kDone; });
}

void WorkerPool::Task::Cancel() {
    if (Claim()) {
        job = nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        state.store(kDone);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return state.load() == kDone; });
}

WorkerPool::WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        for (const std::shared_ptr<Task>& task : queue) task->Cancel();
        queue.clear();
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
}

std::shared_ptr<WorkerPool::Task> WorkerPool::Submit(std::function<void()> job) {
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
    // Without workers the task is never queued and its pool stays null; Wait then claims it and
    // runs the job in the caller.
    if (threads.empty()) return task;
    task->pool = this;
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(task);
    }
    wake.notify_one();
    return task;
}

std::shared_ptr<WorkerPool::Task> WorkerPool::TakeQueued() {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping || queue.empty()) return nullptr;
    std::shared_ptr<Task> task = std::move(queue.front());
    queue.pop_front();
    return task;
}

void WorkerPool::Work() {
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            task = std::move(queue.front());
            queue.pop_front();
        }
        if (task->Claim()) task->Run();
    }
}

WorkerPool* GetWorkerPool() {
    // One processor gives 0 workers, three give 2, and eight give 7, clamped to 3.
    static WorkerPool pool(std::clamp(platform::UsableProcessorCount() - 1, 0, WorkerPool::kMaxWorkers));
    return &pool;
}
