// The worker that exchanges run on: beside the caller, one job at a time, also after fork().
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "request/exchange_worker.h"

namespace {
// The job waits for the caller's side and the other way round, so running them one after the
// other on one thread would never end.
bool MeetBeside(std::thread::id& jobThread)
{
    std::atomic<bool> callerSide{false}, jobSide{false};
    RunBeside(
        [&] {
            jobThread = std::this_thread::get_id();
            while (!callerSide) std::this_thread::yield();
            jobSide = true;
        },
        [&] {
            callerSide = true;
            while (!jobSide) std::this_thread::yield();
        });
    return jobSide && callerSide;
}
}  // namespace

TEST(ExchangeWorkerTest, JobRunsBesideTheCallerOnOneLongLivedThread)
{
    std::thread::id first, second;
    ASSERT_TRUE(MeetBeside(first));
    ASSERT_TRUE(MeetBeside(second));
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(first, second);
}

TEST(ExchangeWorkerTest, CallersAtOnceEachGetTheirJobDone)
{
    std::thread::id a, b;
    std::atomic<int> done{0};
    std::thread other([&] { done += MeetBeside(a); });
    done += MeetBeside(b);
    other.join();
    // Both are served whether their jobs overlap or not; which thread ran each is up to timing.
    EXPECT_EQ(done, 2);
}

TEST(ExchangeWorkerTest, ChildOfForkGetsAWorkerOfItsOwn)
{
    std::thread::id parent;
    ASSERT_TRUE(MeetBeside(parent));
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);  // a child waiting on the parent's worker would hang: end it instead
        std::thread::id child;
        ::_exit(MeetBeside(child) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
