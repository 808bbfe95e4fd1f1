#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace {

std::uint32_t kernelThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

// The id is kept per thread after the first call: each thread, and a forked
// child, still gets its own.
TEST(Clock, TheThreadIdIsTheCallingThreads) {
  const std::uint32_t mine = platform::currentThreadId();
  EXPECT_EQ(mine, kernelThreadId());
  EXPECT_EQ(platform::currentThreadId(), mine);

  std::uint32_t other = 0, otherKernel = 0;
  std::thread([&] {
    other = platform::currentThreadId();
    otherKernel = kernelThreadId();
  }).join();
  EXPECT_EQ(other, otherKernel);
  EXPECT_NE(other, mine);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's only thread has the child's process id.
    _exit(platform::currentThreadId() == static_cast<std::uint32_t>(getpid()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the forked child got its parent's thread id";
  EXPECT_EQ(platform::currentThreadId(), mine);
}

}  // namespace
