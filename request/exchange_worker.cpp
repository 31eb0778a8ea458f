/*
 * Runs exchanges on one long-lived detached thread that takes jobs one at a time. RunBeside hands
 * a job over under the mutex, runs the caller's meanwhile, then waits until the handed and ended
 * counters match again. A caller that finds the worker busy, or a thread that cannot be started,
 * gets a thread of its own that is joined after meanwhile. In a forked child the Worker is rebuilt
 * in place, so the child starts its own thread on first use.
 */
#include "request/exchange_worker.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

struct Worker {
    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()>* job = nullptr;
    // The worker waits while handed equals ended and the caller waits until they are equal again,
    // so a spurious wakeup neither reruns nor skips a job.
    uint64_t handed = 0, ended = 0;
    bool busy = false;
    bool running = false;
};

// Never destroyed: the detached thread may still wait on it while the process exits.
Worker& TheWorker()
{
    static Worker* worker = new Worker;
    return *worker;
}

// A child of fork() has no worker thread, whatever the parent had.
void ForgetWorkerInChild()
{
    Worker* worker = &TheWorker();
    // Builds a fresh Worker over the old one without running its destructor; running is then
    // false, so the next RunBeside in the child starts a thread.
    new (worker) Worker;
}

void Serve(Worker& worker)
{
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.changed.wait(lock, [&] { return worker.handed != worker.ended; });
        const std::function<void()>* job = worker.job;
        // The lock is released while the job runs, so that another caller can check busy and take
        // the fallback path instead of blocking on the mutex.
        lock.unlock();
        (*job)();
        lock.lock();
        ++worker.ended;
        worker.changed.notify_all();
    }
}

void RunOnThreadOfItsOwn(const std::function<void()>& job, const std::function<void()>& meanwhile)
{
    std::thread thread;
    try {
        thread = std::thread(job);
    } catch (const std::system_error&) {
        job();  // no thread to be had: the caller waits, as it did before there were workers
    }
    meanwhile();
    if (thread.joinable()) thread.join();
}

}  // namespace

void RunBeside(const std::function<void()>& job, const std::function<void()>& meanwhile)
{
    Worker& worker = TheWorker();
    std::unique_lock lock(worker.mutex);
    if (worker.busy) {
        lock.unlock();
        RunOnThreadOfItsOwn(job, meanwhile);
        return;
    }
    if (!worker.running) {
        try {
            std::thread([&worker] { Serve(worker); }).detach();
        } catch (const std::system_error&) {
            lock.unlock();
            RunOnThreadOfItsOwn(job, meanwhile);
            return;
        }
        static std::once_flag forkHandler;
        std::call_once(forkHandler, [] { pthread_atfork(nullptr, nullptr, ForgetWorkerInChild); });
        worker.running = true;
    }
    worker.busy = true;
    worker.job = &job;
    ++worker.handed;
    worker.changed.notify_all();
    lock.unlock();
    meanwhile();
    lock.lock();
    // job is only a pointer to the caller's function, so the caller must not return before the
    // worker has ended it.
    worker.changed.wait(lock, [&] { return worker.handed == worker.ended; });
    worker.busy = false;
}
