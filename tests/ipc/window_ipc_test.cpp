// Window IPC between real processes: standin-post and ipc-sender post to an
// endpoint in this test process or in ipc-receiver children, each test in its
// own sandbox namespace.
#include "utility/window_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tasks/ui_dispatcher.h"
#include "ipc/child_process.h"
#include "platform/code_pages.h"
#include "platform/ipc_endpoint.h"
#include "support/log_capture.h"
#include "support/sandbox.h"
#include "tasks/task_probes.h"
#include "utility/log.h"

namespace {

using vireo::testing::binPath;
using vireo::testing::ChildProcess;
using vireo::testing::runToEnd;
using vireo::testing::Sandbox;

// One delivered message as the handler saw it; the defaulted equality lets EXPECT_EQ compare whole
// vectors of them in order.
struct Message {
  unsigned int message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Message&) const = default;
};

// Records what reaches it; quits the loop when it sees the marker message or
// has seen `quitAfter` messages.
class RecordingHandler : public utility::IWindowIPCHandle {
 public:
  // Lies above WM_USER, so it is forwarded like any other message. The handler uses it only to end
  // the loop, and it never appears in `received`.
  static constexpr unsigned kMarker = 0x7FFF;
  // Zero turns off quitting by count. Otherwise the loop is quit once, when the count reaches
  // exactly this value.
  size_t quitAfter = 0;
  std::vector<Message> received;
  int onHandleWindowIPC(unsigned int message, WPARAM wParam, LPARAM lParam) override {
    if (message == kMarker) {
      platform::postQuitMessage(0);
      return 0;
    }
    received.push_back({message, wParam, lParam});
    if (quitAfter && received.size() == quitAfter) platform::postQuitMessage(0);
    return 0;
  }
};

// Each test gets its own sandbox and a fresh UI dispatcher before any endpoint is created.
class WindowIpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed first, so endpoints created in this process belong to this test's namespace rather
    // than to one shared with other tests.
    sandbox.installInProcess();
    UiDispatcher::create();
  }
  // Children get the same profile path, so they address this test's namespace.
  // TwoNamespacesDoNotSeeEachOther shows that another profile sees other endpoints.
  std::vector<std::string> profileEnv() const { return {"VIREO_PROFILE=" + sandbox.profilePath()}; }
  // Returns the exit code of standin-post, which runs to completion before this returns. Later
  // tests show 1 for a name nobody serves and 2 for malformed arguments.
  int post(const std::string& name, const std::string& message, const std::string& wParam = "0",
           const std::string& lParam = "0") {
    return runToEnd({binPath("standin-post"), "--class", name, message, wParam, lParam}, profileEnv());
  }

  Sandbox sandbox;
  std::string className = "{2266E930-7040-4A6B-B7C8-E44663785cdd}";
};

TEST_F(WindowIpcTest, OnlyNumbersAboveWmUserAndWmCopyDataReachTheHandler) {
  RecordingHandler handler;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(platform::utf8ToWide(className), &handler));
  struct Case {
    const char* message;
    const char* wParam;
    bool forwarded;
  };
  // 0x3FF and 0x400 test the boundary just at and below WM_USER; 0x4A is WM_COPYDATA. The last two
  // use decimal message numbers, and one has a negative wParam.
  const Case cases[] = {
      {"0x3FF", "1", false}, {"0x400", "2", false}, {"0x401", "3", true}, {"0x4A", "4", true},
      {"0x113", "5", false}, {"0", "6", false},     {"11123", "0", true}, {"11124", "-5", true},
  };
  std::vector<Message> expected;
  for (const auto& c : cases) {
    // Each post finishes before the next starts, so the expected order is the order of this array.
    ASSERT_EQ(post(className, c.message, c.wParam, "77"), 0) << c.message;
    if (c.forwarded) {
      // Base 0 parses both the "0x" and the decimal spellings used above. A wParam of "-5" wraps
      // into the unsigned WPARAM, just as the sender's value does.
      expected.push_back({static_cast<unsigned>(std::stoul(c.message, nullptr, 0)),
                          static_cast<WPARAM>(std::stoll(c.wParam)), 77});
    }
  }
  // Posted last, so by the time the marker ends the loop, every earlier post has been handled.
  ASSERT_EQ(post(className, std::to_string(RecordingHandler::kMarker)), 0);
  // Fails if the loop does not end through the marker within the limit.
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(10000));
  EXPECT_EQ(handler.received, expected);
  // The wrapped WPARAM turns back into -5, so negative values keep their bits end to end.
  EXPECT_EQ(static_cast<int>(handler.received.back().wParam), -5);
}

TEST_F(WindowIpcTest, PostToTheOwnWindowAndAWindowWithoutHandler) {
  RecordingHandler handler;
  utility::WindowIPC own;
  // A created endpoint can post to itself without opening a peer.
  ASSERT_TRUE(own.create(L"own-window", &handler));
  EXPECT_TRUE(own.post(0x401, 1, 2));
  EXPECT_TRUE(own.post(RecordingHandler::kMarker, 0, 0));
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(5000));
  // Holds only 0x401, because the marker quits without being recorded.
  EXPECT_EQ(handler.received, (std::vector<Message>{{0x401, 1, 2}}));

  // No handler stored: messages are dropped, nothing breaks.
  utility::WindowIPC silent;
  // A null handler is accepted when the endpoint is created.
  ASSERT_TRUE(silent.create(L"silent-window", nullptr));
  EXPECT_EQ(post("silent-window", "0x401"), 0);
  // The silent endpoint's message was already in before this marker, so the same loop run drops
  // it, and the count stays at one.
  EXPECT_TRUE(own.post(RecordingHandler::kMarker, 0, 0));
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(5000));
  EXPECT_EQ(handler.received.size(), 1u);

  utility::WindowIPC unset;
  // A default-constructed WindowIPC has neither created nor opened anything, so posting fails.
  EXPECT_FALSE(unset.post(0x401, 0, 0));  // no window stored
}

// A window closed after its loop has ended never hands those messages to its
// handler; each one is logged, whether the loop held it or it was still on
// its way from the sender.
TEST_F(WindowIpcTest, MessagesThatCameTooLateAreLoggedWhenTheWindowCloses) {
  vireo::testing::LogCapture log;
  RecordingHandler handler;
  {
    utility::WindowIPC ipc;
    ASSERT_TRUE(ipc.create(platform::utf8ToWide(className), &handler));
    // One message comes from another process through the socket, and one is posted by the endpoint
    // to itself. The loop never runs before the destructor.
    ASSERT_EQ(post(className, "11124", "5"), 0);
    ASSERT_TRUE(ipc.post(11126, 40, 0));
  }
  EXPECT_TRUE(handler.received.empty());
  // Only entries logged by closeWindow are checked.
  std::vector<std::wstring> logged = log.messages("utility::WindowIPC::closeWindow");
  // Sorted, because the order of the two log entries is not fixed by the code under test.
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, (std::vector<std::wstring>{
                        L"message 11124 (wParam 5) arrived but was not handled: the message loop had ended",
                        L"message 11126 (wParam 40) arrived but was not handled: the message loop had ended"}));
}

// A global, because the log handler is a plain function pointer with no context argument.
std::vector<std::string>* capturedLog = nullptr;
void captureLog(const char* function, int, const wchar_t* text) {
  capturedLog->push_back(std::string(function) + ": " + platform::wideToUtf8(text));
}

TEST_F(WindowIpcTest, OpenOfAMissingNameReturnsFalseWithoutALogLine) {
  std::vector<std::string> lines;
  capturedLog = &lines;
  common::setLogHandler(captureLog);
  utility::WindowIPC peer;
  EXPECT_FALSE(peer.open(L"nobody-has-this-class"));
  // Posting after a failed open returns false and logs nothing either.
  EXPECT_FALSE(peer.post(11123, 0, 0));
  EXPECT_FALSE(peer.open(platform::utf8ToWide(className), L"a window name"));
  // Reset before `lines` goes out of scope; otherwise capturedLog would point at a dead vector.
  common::setLogHandler(nullptr);
  // front() is only evaluated when the expectation fails, which means `lines` is not empty.
  EXPECT_TRUE(lines.empty()) << lines.front();

  EXPECT_EQ(post("nobody-has-this-class", "0x401"), 1);
  // Only one parameter follows the message, so this counts as an argument error.
  EXPECT_EQ(runToEnd({binPath("standin-post"), "--class", "x", "0x401", "1"}, profileEnv()), 2);
  // "1O" has a letter O, so it is not a number and is rejected as an argument error.
  EXPECT_EQ(runToEnd({binPath("standin-post"), "--class", "x", "1O", "1", "2"}, profileEnv()), 2);
}

TEST_F(WindowIpcTest, ANameHasOneLiveEndpoint) {
  RecordingHandler handler;
  utility::WindowIPC first, second;
  ASSERT_TRUE(first.create(L"taken", &handler));
  // Refused while `first` still holds the name.
  EXPECT_FALSE(second.create(L"taken", &handler));
}

TEST_F(WindowIpcTest, MessagesOfEachSenderArriveInOrder) {
  RecordingHandler handler;
  constexpr int kEach = 500;
  // The loop ends after all messages of both senders, with none left over.
  handler.quitAfter = 2 * kEach;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(L"ordered", &handler));
  std::string count = std::to_string(kEach);
  ChildProcess a({binPath("ipc-sender"), "--class", "ordered", "--message", "0x500", "--count", count}, profileEnv());
  ChildProcess b({binPath("ipc-sender"), "--class", "ordered", "--message", "0x501", "--count", count}, profileEnv());
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(30000));
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  std::vector<WPARAM> fromA, fromB;
  for (const auto& m : handler.received) {
    (m.message == 0x500 ? fromA : fromB).push_back(m.wParam);
    // Each sender puts its own pid into lParam, which shows which process a message came from.
    EXPECT_EQ(m.lParam, m.message == 0x500 ? a.pid() : b.pid());
  }
  ASSERT_EQ(fromA.size(), static_cast<size_t>(kEach));
  ASSERT_EQ(fromB.size(), static_cast<size_t>(kEach));
  // Messages from the two senders may interleave freely, but each sender's wParams must come out
  // as 0, 1, 2, and so on.
  for (int i = 0; i < kEach; ++i) {
    ASSERT_EQ(fromA[i], static_cast<WPARAM>(i));
    ASSERT_EQ(fromB[i], static_cast<WPARAM>(i));
  }
}

// A receiver whose UI thread does not get round to its messages: 10,000 of
// them wait for it (the Windows queue limit), a few more in the socket, and
// then posts are refused. Nothing accepted is lost, and the order holds.
TEST_F(WindowIpcTest, PostsAreRefusedOnlyWhenTheReceiverIsFarBehind) {
  RecordingHandler handler;
  utility::WindowIPC ipc;
  // The loop is not run while the sender posts, so everything it sends piles up unhandled.
  ASSERT_TRUE(ipc.create(L"backlog", &handler));
  ChildProcess sender({binPath("ipc-sender"), "--class", "backlog", "--message", "0x600", "--count", "20000",
                       "--give-up"}, profileEnv());
  // With --give-up, the sender stops at its first refusal and prints a single summary line, "sent
  // N refused M".
  auto line = sender.readLine(30000);
  ASSERT_TRUE(line);
  ASSERT_EQ(sender.wait(), 0);
  unsigned long sent = 0, refused = 0;
  ASSERT_EQ(std::sscanf(line->c_str(), "sent %lu refused %lu", &sent, &refused), 2) << *line;
  EXPECT_EQ(refused, 1u);
  EXPECT_GE(sent, platform::kIpcQueueLimit);
  EXPECT_LT(sent, platform::kIpcQueueLimit + 100);
  // The backlog is drained only now, so every accepted post must arrive with its wParam equal to
  // its index.
  handler.quitAfter = sent;
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(30000));
  ASSERT_EQ(handler.received.size(), sent);
  for (size_t i = 0; i < sent; ++i) ASSERT_EQ(handler.received[i].wParam, i);
}

TEST_F(WindowIpcTest, APeerKilledWithSigkillLeavesNothingBehind) {
  {
    ChildProcess receiver({binPath("ipc-receiver"), "--class", "phoenix"}, profileEnv());
    ASSERT_EQ(receiver.readLine(), "ready");
    utility::WindowIPC peer;
    ASSERT_TRUE(peer.open(L"phoenix"));
    // SIGKILL leaves the receiver no chance to run its teardown.
    receiver.signal(SIGKILL);
    // A child killed by a signal reports the negated signal number.
    ASSERT_EQ(receiver.wait(), -SIGKILL);
    EXPECT_FALSE(peer.post(0x401, 0, 0));  // the window it found is gone
  }
  utility::WindowIPC peer;
  // No stale endpoint is left to find under the name, and the next line shows the name can be
  // created again.
  EXPECT_FALSE(peer.open(L"phoenix"));
  RecordingHandler handler;
  utility::WindowIPC reborn;
  EXPECT_TRUE(reborn.create(L"phoenix", &handler));
  ChildProcess again({binPath("ipc-receiver"), "--class", "phoenix2"}, profileEnv());
  EXPECT_EQ(again.readLine(), "ready");
}

TEST_F(WindowIpcTest, TwoNamespacesDoNotSeeEachOther) {
  Sandbox other;
  std::vector<std::string> otherEnv = {"VIREO_PROFILE=" + other.profilePath()};
  ChildProcess here({binPath("ipc-receiver"), "--class", className}, profileEnv());
  ChildProcess there({binPath("ipc-receiver"), "--class", className}, otherEnv);
  ASSERT_EQ(here.readLine(), "ready");
  ASSERT_EQ(there.readLine(), "ready");
  EXPECT_EQ(post(className, "0x401", "1"), 0);
  EXPECT_EQ(runToEnd({binPath("standin-post"), "--class", className, "0x401", "2", "0"}, otherEnv), 0);
  EXPECT_EQ(here.readLine(), "message 1025 wParam 1 lParam 0");
  EXPECT_EQ(there.readLine(), "message 1025 wParam 2 lParam 0");
}

// SIGTERM ends the loop as the quit message does, so the teardown after it
// still runs; also when it arrives before the loop starts.
TEST_F(WindowIpcTest, SigtermEndsTheLoopAndTheTeardownRuns) {
  // The second pass raises SIGTERM before the loop starts, so no message round trip is possible in
  // that pass.
  for (bool beforeRun : {false, true}) {
    std::vector<std::string> argv = {binPath("ipc-receiver"), "--class", "terminated", "--idle-worker"};
    if (beforeRun) argv.push_back("--raise-before-run");
    ChildProcess receiver(argv, profileEnv());
    ASSERT_EQ(receiver.readLine(), "ready");
    if (!beforeRun) {
      EXPECT_EQ(post("terminated", "0x401", "9"), 0);
      // The round trip proves the loop is running before SIGTERM arrives.
      EXPECT_EQ(receiver.readLine(), "message 1025 wParam 9 lParam 0");
      receiver.signal(SIGTERM);
    }
    // An exact "teardown" also means the idle worker stopped within the one-second limit.
    EXPECT_EQ(receiver.readLine(), "teardown") << "signal before run: " << beforeRun;
    EXPECT_EQ(receiver.wait(), 0);
  }
}

// A datagram from another user, aimed straight at the endpoint's address, is
// dropped. Needs root to take another user's identity.
TEST_F(WindowIpcTest, MessagesOfOtherUsersAreDropped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to post as another user";
  RecordingHandler handler;
  utility::WindowIPC ipc;
  ASSERT_TRUE(ipc.create(L"guarded", &handler));
  // Built by hand from the endpoint's address name, so the datagram skips standin-post entirely.
  std::string name = platform::ipcAddressName(L"guarded");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The leading zero byte of sun_path selects Linux's abstract socket namespace. The length counts
  // that byte plus the name, with no terminator.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  struct {
    std::uint32_t magic, message;
    std::uint64_t wParam;
    std::int64_t lParam;
  } wire{0x31504956, 0x401, 66, 0};
  pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because after setuid the process could no longer change its
    // group. Each failing step gets its own exit code.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(11);
    _exit(send(fd, &wire, sizeof wire, 0) == sizeof wire ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 0 means send delivered every byte, so any drop happens at the receiver.
  ASSERT_EQ(WEXITSTATUS(status), 0);  // it reached the socket
  EXPECT_EQ(post("guarded", "0x402", "67"), 0);
  EXPECT_EQ(post("guarded", std::to_string(RecordingHandler::kMarker)), 0);
  ASSERT_TRUE(vireo::testing::runLoopWithLimit(10000));
  // Only the same-user post remains, with lParam 0 from standin-post's default.
  EXPECT_EQ(handler.received, (std::vector<Message>{{0x402, 67, 0}}));
}

}  // namespace
