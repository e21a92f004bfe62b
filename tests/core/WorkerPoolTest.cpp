#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/WorkerPool.h"
#include "platform/Processors.h"

namespace {

// A job that holds a pool's only worker from the moment it starts until
// Release: Hold returns once the worker runs it.
class HeldWorker {
public:
    std::shared_ptr<WorkerPool::Task> Hold(WorkerPool& pool) {
        auto task = pool.Submit([this] {
            std::unique_lock<std::mutex> lock(mutex);
            started = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return started; });
        return task;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Whether Release came within the limit.
    bool ReleasedWithin(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return released; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false;
};

// Sums of disjoint ranges, written by whoever runs each job.
std::vector<long> SumsWith(WorkerPool& pool) {
    std::vector<long> sums(64, 0);
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    for (size_t i = 0; i < sums.size(); ++i)
        tasks.push_back(pool.Submit([&sums, i] {
            for (long k = 0; k < 1000; ++k) sums[i] += long(i) * k;
        }));
    for (auto& task : tasks) task->Wait();
    return sums;
}

}  // namespace

TEST(WorkerPoolTest, ResultsAreTheSameWhateverTheNumberOfWorkers) {
    WorkerPool none(0), one(1), three(3);
    EXPECT_EQ(none.Workers(), 0);
    EXPECT_EQ(three.Workers(), 3);
    const std::vector<long> alone = SumsWith(none);
    EXPECT_EQ(alone[5], 5L * 999 * 1000 / 2);
    EXPECT_EQ(SumsWith(one), alone);
    EXPECT_EQ(SumsWith(three), alone);
}

TEST(WorkerPoolTest, WithoutWorkersAJobRunsInTheWaiterAndACancelledOneNever) {
    WorkerPool pool(0);
    std::thread::id ranOn;
    int runs = 0;
    auto task = pool.Submit([&] {
        ranOn = std::this_thread::get_id();
        ++runs;
    });
    EXPECT_FALSE(task->Done());
    EXPECT_EQ(runs, 0);
    task->Wait();
    task->Wait();
    EXPECT_TRUE(task->Done());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    bool ran = false;
    auto dropped = pool.Submit([&] { ran = true; });
    dropped->Cancel();
    dropped->Wait();
    EXPECT_TRUE(dropped->Done());
    EXPECT_FALSE(ran);
}

// A waiter never queues behind a job that holds the only worker: it runs
// its own job itself.
TEST(WorkerPoolTest, AWaiterRunsItsJobWhenTheWorkersAreBusy) {
    HeldWorker held;
    WorkerPool pool(1);
    auto blocker = held.Hold(pool);
    std::thread::id ranOn;
    auto mine = pool.Submit([&] { ranOn = std::this_thread::get_id(); });
    mine->Wait();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    held.Release();
    blocker->Wait();
    EXPECT_TRUE(blocker->Done());
}

// While a worker runs the awaited job, the waiter runs the queued ones:
// here the next job is the one that lets the awaited job finish.
TEST(WorkerPoolTest, AWaiterRunsQueuedJobsWhileAWorkerRunsItsOwn) {
    HeldWorker held;
    WorkerPool pool(1);
    auto awaited = held.Hold(pool);
    std::thread::id ranOn;
    auto queued = pool.Submit([&] {
        ranOn = std::this_thread::get_id();
        held.Release();
    });
    // Should the waiter not help, this lets the test end (and fail).
    std::thread watchdog([&] {
        if (!held.ReleasedWithin(std::chrono::seconds(20))) held.Release();
    });
    awaited->Wait();
    queued->Wait();
    watchdog.join();
    EXPECT_TRUE(awaited->Done());
    EXPECT_TRUE(queued->Done());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPoolTest, ThePoolDropsWhatNoWorkerTookWhenItGoes) {
    std::atomic<int> runs{0};
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    {
        WorkerPool pool(0);
        for (int i = 0; i < 4; ++i) tasks.push_back(pool.Submit([&] { ++runs; }));
    }
    for (auto& task : tasks) task->Wait();
    EXPECT_EQ(runs.load(), 4);  // a pool without workers queues nothing: the waiters ran them

    {
        HeldWorker held;
        WorkerPool pool(1);
        tasks.clear();
        tasks.push_back(held.Hold(pool));
        tasks.push_back(pool.Submit([&] { runs += 100; }));
        std::thread releaser([&] { held.Release(); });
        releaser.join();
    }
    EXPECT_TRUE(tasks[0]->Done());
    EXPECT_TRUE(tasks[1]->Done());
}

TEST(WorkerPoolTest, TheProcessPoolLeavesAProcessorToTheMainThread) {
    WorkerPool* pool = GetWorkerPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(GetWorkerPool(), pool);
    const int usable = platform::UsableProcessorCount();
    EXPECT_EQ(pool->Workers(), usable >= WorkerPool::kMaxWorkers + 1 ? WorkerPool::kMaxWorkers : usable - 1);
}
