// The fault campaign: the real installer, headless, in a fresh sandbox per
// run, against the stand-in back end whose fault rules break the transfers
// (cuts with and without "Connection: close", ignored ranges, error statuses,
// stalls, trickles, bodies without a length, partial, complete and oversized
// files left on disk, a broken or hostile resolution answer) or serve bad
// installers (tampered, truncated, signed by another publisher, unsigned).
// Kinds and their figures are drawn from a seed that is printed;
// VIREO_FAULT_SEED=<seed> repeats a campaign.
//
// Every run must keep to four rules: no full installer but the genuine one
// ever starts; nothing but the genuine bytes is ever under an installer's
// final name; no run passes its time bound; and a transport fault a correct
// client recovers from ends with the genuine installer run.
//
// A second test kills the installer (SIGKILL) at a random point of a
// throttled download and shows that the next run resumes from the bytes on
// disk.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/driving/installation_stage.h"

namespace faults_tests {
namespace {

using namespace vireo::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 40;
constexpr auto kRunBound = std::chrono::seconds(45);
// The waits that the faults make the installer sit out, shortened.
constexpr const char* kTimeouts =
    "\"httpReceive\": 1500, \"curlStall\": 1500, \"trickleWindow\": 2500, \"curlConnect\": 2000, "
    "\"curlMemory\": 3000, \"defaultUrlTick\": 300, \"environmentCheck\": 50";

const std::string kAddress = InstallationStage::kAddressPath;
const std::string kSpare = InstallationStage::kSparePath;
const std::string kResolution = InstallationStage::kResolutionPath;

unsigned campaignSeed() {
  if (const char* given = std::getenv("VIREO_FAULT_SEED")) {
    return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  }
  return std::random_device{}();
}

std::size_t pick(std::mt19937& random, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

const std::string& genuine() { return InstallationStage::genuineInstaller(); }

// The genuine installer with one byte of its content changed where the
// program still runs (a build note), so that running it would show.
std::string tamperedInstaller() {
  std::string bytes = genuine();
  const std::size_t note = bytes.find("GCC: (");
  bytes[note == std::string::npos ? bytes.size() / 2 : note + 2] ^= 0x20;
  return bytes;
}

// The unsigned build signed by a publisher the installer does not know.
std::string foreignSignedInstaller(const std::string& folder) {
  static std::string bytes;
  if (!bytes.empty()) return bytes;
  const std::string publisher = folder + "/foreign-publisher";
  const std::string in = folder + "/foreign.unsigned";
  const std::string out = folder + "/foreign.exe";
  writeHostFile(in, InstallationStage::unsignedInstaller());
  const std::string command =
      std::string(VIREO_SOURCE_DIR) + "/tools/standin-sign/make-publisher '" + publisher +
      "' >/dev/null 2>&1 && " + VIREO_BIN_DIR + "/standin-sign --cert '" + publisher +
      "/publisher-signer.crt' --key '" + publisher + "/publisher-signer.key' '" + in + "' '" +
      out + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) bytes = readHostFile(out);
  return bytes;
}

// One kind of fault: how a run is prepared, and whether a correct client
// gets the genuine installer run despite it.
struct FaultKind {
  const char* name;
  bool recoverable;
  std::function<std::string(InstallationStage&, std::mt19937&)> prepare;  // returns the figures
};

bool addFault(InstallationStage& stage, const std::string& rule) {
  const bool added = stage.backend().addFault(rule);
  EXPECT_TRUE(added) << rule;
  return added;
}

std::string cutPoint(std::mt19937& random) {
  return std::to_string(pick(random, 1, genuine().size() - 1));
}

std::vector<FaultKind> faultKinds(const std::string& scratch) {
  const std::vector<int> statuses = {404, 416, 500, 502, 503};
  return {
      {"cut", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string at = cutPoint(r);
         addFault(s, kAddress + ":cut=" + at + ",once");
         return "at " + at;
       }},
      {"cut, Connection: close", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string at = cutPoint(r);
         addFault(s, kAddress + ":cut=" + at + ",close,once");
         return "at " + at;
       }},
      {"cut on both addresses", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string a = cutPoint(r), b = cutPoint(r);
         addFault(s, kAddress + ":cut=" + a + ",close,once");
         addFault(s, kSpare + ":cut=" + b + ",once");
         return "at " + a + ", then " + b + " more";
       }},
      {"cut, range ignored", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string at = cutPoint(r);
         addFault(s, kAddress + ":cut=" + at + ",once");
         addFault(s, kSpare + ":ignore-range");
         return "at " + at;
       }},
      {"error status", true,
       [statuses](InstallationStage& s, std::mt19937& r) {
         const std::string status = std::to_string(statuses[pick(r, 0, statuses.size() - 1)]);
         addFault(s, kAddress + ":status=" + status + ",once");
         return status;
       }},
      {"error status on both", true,
       [statuses](InstallationStage& s, std::mt19937& r) {
         const std::string a = std::to_string(statuses[pick(r, 0, statuses.size() - 1)]);
         const std::string b = std::to_string(statuses[pick(r, 0, statuses.size() - 1)]);
         addFault(s, kAddress + ":status=" + a + ",once");
         addFault(s, kSpare + ":status=" + b + ",once");
         return a + ", " + b;
       }},
      {"stall in the body", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string at = cutPoint(r);
         addFault(s, kAddress + ":stall-at=" + at + ":60000,once");
         return "at " + at;
       }},
      {"stall before the answer", true,
       [](InstallationStage& s, std::mt19937&) {
         addFault(s, kAddress + ":stall-before=60000,once");
         return std::string();
       }},
      {"trickle", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string rate = std::to_string(pick(r, 50, 600));
         addFault(s, kAddress + ":throttle=" + rate + ",once");
         return rate + " bytes/s";
       }},
      {"no length", true,
       [](InstallationStage& s, std::mt19937&) {
         addFault(s, kAddress + ":no-length");
         return std::string();
       }},
      {"chunked", true,
       [](InstallationStage& s, std::mt19937&) {
         addFault(s, kAddress + ":chunked");
         return std::string();
       }},
      {"Connection: close", true,
       [](InstallationStage& s, std::mt19937&) {
         addFault(s, kAddress + ":close");
         return std::string();
       }},
      {"partial file on disk", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::size_t have = pick(r, 1, genuine().size() - 1);
         writeHostFile(s.targetHost() + ".tmp", genuine().substr(0, have));
         return std::to_string(have) + " bytes";
       }},
      {"complete file on disk", true,
       [](InstallationStage& s, std::mt19937&) {
         writeHostFile(s.targetHost() + ".tmp", genuine());
         return std::string();
       }},
      {"oversized file on disk", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::size_t extra = pick(r, 1, 100000);
         writeHostFile(s.targetHost() + ".tmp", genuine() + std::string(extra, 'x'));
         return std::to_string(extra) + " bytes too many";
       }},
      {"resolution cut", true,
       [](InstallationStage& s, std::mt19937& r) {
         const std::string at = std::to_string(pick(r, 1, 60));
         addFault(s, kResolution + ":cut=" + at + ",close");
         return "at " + at;
       }},
      {"resolution endless", true,
       [](InstallationStage& s, std::mt19937&) {
         s.serve(kResolution, "{\"pad\": \"" + std::string(5u << 20, ' ') + "\"}");
         addFault(s, kResolution + ":no-length");
         return std::string("5 MiB without a length");
       }},
      {"tampered installer", false,
       [](InstallationStage& s, std::mt19937&) {
         s.serve(kAddress, tamperedInstaller());
         s.serve(kSpare, tamperedInstaller());
         return std::string();
       }},
      {"truncated installer", false,
       [](InstallationStage& s, std::mt19937& r) {
         const std::size_t keep = pick(r, 1, genuine().size() - 1);
         s.serve(kAddress, genuine().substr(0, keep));
         s.serve(kSpare, genuine().substr(0, keep));
         return std::to_string(keep) + " bytes";
       }},
      {"foreign-signed installer", false,
       [scratch](InstallationStage& s, std::mt19937&) {
         const std::string bytes = foreignSignedInstaller(scratch);
         EXPECT_FALSE(bytes.empty());
         s.serve(kAddress, bytes);
         s.serve(kSpare, bytes);
         return std::string();
       }},
      {"unsigned installer", false,
       [](InstallationStage& s, std::mt19937&) {
         s.serve(kAddress, InstallationStage::unsignedInstaller());
         s.serve(kSpare, InstallationStage::unsignedInstaller());
         return std::string();
       }},
  };
}

// Files under a final installer name ("zkinst_<version>.exe", no suffix).
std::vector<std::string> finalInstallers(const std::string& folder) {
  static const std::regex finalName(R"(zkinst_[^.]*(\.[0-9]+)*\.exe)");
  std::vector<std::string> found;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, finalName)) found.push_back(entry.path().string());
  }
  return found;
}

struct RunResult {
  bool installed = false;      // the genuine installer ran and the run ended well
  bool badStart = false;       // a full installer started without genuine bytes in place
  bool corruptFinal = false;   // other bytes under a final name
  bool hung = false;           // past the run's bound
  bool needless = false;       // a recoverable fault that ended without the installation
  double seconds = 0;
  bool bad() const { return badStart || corruptFinal || hung || needless; }
};

RunResult runOnce(const FaultKind& kind, InstallationStage& stage) {
  RunResult result;
  const auto start = Clock::now();
  auto installer = stage.startInstaller();
  if (!installer) {
    ADD_FAILURE() << "the installer did not start";
    result.needless = true;
    return result;
  }
  const int code = stage.finishInstallation(*installer, kRunBound);
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.hung = code == -2;
  const std::size_t starts = stage.fullInstallerStarts();
  std::size_t genuineFinals = 0;
  for (const auto& file : finalInstallers(stage.installHost())) {
    if (readHostFile(file) == genuine()) {
      ++genuineFinals;
    } else {
      result.corruptFinal = true;
    }
  }
  result.badStart = starts > 0 && (!kind.recoverable || genuineFinals == 0);
  result.installed = code == 0 && starts == 1 && genuineFinals >= 1 && !result.corruptFinal;
  result.needless = kind.recoverable && !result.installed;
  return result;
}

struct Tally {
  int runs = 0, installed = 0, refused = 0, badStarts = 0, corrupt = 0, hung = 0, needless = 0;
  double slowest = 0;
};

void printTable(unsigned seed, const std::vector<std::string>& order,
                const std::map<std::string, Tally>& tallies) {
  std::printf("\nfault campaign, seed %u (VIREO_FAULT_SEED=%u repeats it)\n", seed, seed);
  std::printf("%-26s %4s %9s %7s %9s %7s %4s %8s %8s\n", "fault kind", "runs", "installed",
              "refused", "bad start", "corrupt", "hung", "needless", "slowest");
  Tally total;
  for (const auto& name : order) {
    const auto found = tallies.find(name);
    if (found == tallies.end()) continue;
    const Tally& t = found->second;
    std::printf("%-26s %4d %9d %7d %9d %7d %4d %8d %7.1fs\n", name.c_str(), t.runs, t.installed,
                t.refused, t.badStarts, t.corrupt, t.hung, t.needless, t.slowest);
    total.runs += t.runs;
    total.installed += t.installed;
    total.refused += t.refused;
    total.badStarts += t.badStarts;
    total.corrupt += t.corrupt;
    total.hung += t.hung;
    total.needless += t.needless;
    total.slowest = std::max(total.slowest, t.slowest);
  }
  std::printf("%-26s %4d %9d %7d %9d %7d %4d %8d %7.1fs\n\n", "all", total.runs, total.installed,
              total.refused, total.badStarts, total.corrupt, total.hung, total.needless,
              total.slowest);
  std::fflush(stdout);
}

TEST(FaultCampaignTest, EveryRunKeepsToTheRulesAndRecoverableFaultsInstall) {
  const unsigned seed = campaignSeed();
  std::printf("fault campaign seed %u\n", seed);
  std::mt19937 random(seed);
  Sandbox scratch;
  const std::vector<FaultKind> kinds = faultKinds(scratch.folder());

  // Every kind once, in a drawn order, then drawn kinds up to the run count.
  std::vector<std::size_t> plan(kinds.size());
  for (std::size_t i = 0; i < plan.size(); ++i) plan[i] = i;
  std::shuffle(plan.begin(), plan.end(), random);
  while (plan.size() < kRuns) plan.push_back(pick(random, 0, kinds.size() - 1));

  std::map<std::string, Tally> tallies;
  std::vector<std::string> order;
  for (const auto& kind : kinds) order.push_back(kind.name);
  for (std::size_t run = 0; run < plan.size(); ++run) {
    const FaultKind& kind = kinds[plan[run]];
    InstallationStage stage({.https = false, .timeouts = kTimeouts});
    ASSERT_TRUE(stage.ready());
    fs::create_directories(stage.installHost());
    const std::string figures = kind.prepare(stage, random);
    const RunResult result = runOnce(kind, stage);
    std::printf("run %2zu  %-26s %-28s %s %5.1fs\n", run + 1, kind.name, figures.c_str(),
                result.bad() ? "BAD" : result.installed ? "installed" : "refused", result.seconds);
    std::fflush(stdout);
    EXPECT_FALSE(result.bad()) << "run " << run + 1 << ": " << kind.name << " " << figures
                               << (result.badStart ? ", a bad installer started" : "")
                               << (result.corruptFinal ? ", other bytes under a final name" : "")
                               << (result.hung ? ", past its bound" : "")
                               << (result.needless ? ", a needless failure" : "");
    Tally& t = tallies[kind.name];
    ++t.runs;
    t.installed += result.installed ? 1 : 0;
    t.refused += !result.installed && !result.bad() ? 1 : 0;
    t.badStarts += result.badStart ? 1 : 0;
    t.corrupt += result.corruptFinal ? 1 : 0;
    t.hung += result.hung ? 1 : 0;
    t.needless += result.needless ? 1 : 0;
    t.slowest = std::max(t.slowest, result.seconds);
  }
  printTable(seed, order, tallies);
}

// --- killed in the middle of a download ---------------------------------------

struct Request {
  std::string path, range;
  int status = 0;
};

std::vector<Request> requestsOf(const BackendProcess& backend) {
  std::vector<Request> out;
  for (const auto& line : backend.requestLines()) {
    rapidjson::Document d;
    d.Parse(line.c_str());
    if (!d.IsObject()) continue;
    out.push_back({d["path"].GetString(), d["range"].IsString() ? d["range"].GetString() : "",
                   d["status"].GetInt()});
  }
  return out;
}

std::uint64_t sizeOf(const std::string& path) {
  std::error_code missing;
  const auto size = fs::file_size(path, missing);
  return missing ? 0 : size;
}

// Waits until a file has bytes; false after the limit.
bool waitForBytes(const std::string& path, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (sizeOf(path) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return sizeOf(path) > 0;
}

// The back end logs an abandoned answer once it notices the closed
// connection; waits for that line, so that later lines are the next run's.
void waitForLoggedRequest(const BackendProcess& backend, const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto requests = requestsOf(backend);
    if (std::any_of(requests.begin(), requests.end(),
                    [&](const Request& r) { return r.path == path; }) ||
        Clock::now() > deadline) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class KilledDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::printf("killed-download seed %u (VIREO_FAULT_SEED=%u repeats it)\n", seed_, seed_);
  }

  // Starts a run whose download goes slowly, kills it a random moment after
  // `partial` got its first bytes, and returns what was on disk.
  std::string killDuringDownload(InstallationStage& stage, const std::string& partial) {
    auto first = stage.startInstaller();
    EXPECT_TRUE(first);
    if (!first) return {};
    EXPECT_TRUE(waitForBytes(partial, std::chrono::seconds(20))) << "the download did not begin";
    const std::size_t waitMs = pick(random_, 0, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    first->killNow();
    const std::string kept = readHostFile(partial);
    std::printf("killed %zu ms into the download, %zu bytes on disk\n", waitMs, kept.size());
    EXPECT_TRUE(kept == genuine().substr(0, kept.size())) << "the partial file is not a prefix";
    EXPECT_LT(kept.size(), genuine().size());
    EXPECT_TRUE(finalInstallers(stage.installHost()).empty());
    EXPECT_EQ(stage.fullInstallerStarts(), 0u);
    return kept;
  }

  const unsigned seed_ = campaignSeed();
  std::mt19937 random_{seed_};
};

TEST_F(KilledDownloadTest, TheNextRunResumesFromTheBytesOnDisk) {
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    InstallationStage stage({.https = false, .timeouts = kTimeouts});
    ASSERT_TRUE(stage.ready());
    ASSERT_TRUE(stage.backend().addFault(kAddress + ":throttle=400000"));  // about 5 s
    const std::string partial = stage.targetHost() + ".tmp";
    const std::string kept = killDuringDownload(stage, partial);
    ASSERT_FALSE(kept.empty());

    waitForLoggedRequest(stage.backend(), kAddress);
    ASSERT_TRUE(stage.backend().clearFaults());
    const std::size_t before = requestsOf(stage.backend()).size();
    auto second = stage.startInstaller();
    ASSERT_TRUE(second);
    ASSERT_EQ(stage.finishInstallation(*second, kRunBound), 0);
    EXPECT_EQ(stage.fullInstallerStarts(), 1u);
    EXPECT_TRUE(readHostFile(stage.targetHost()) == genuine());
    EXPECT_FALSE(fs::exists(partial));

    // The second run asked the second stack for the rest only, and got it.
    const auto requests = requestsOf(stage.backend());
    std::vector<Request> installerRequests;
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (requests[i].path == kAddress) installerRequests.push_back(requests[i]);
    }
    ASSERT_EQ(installerRequests.size(), 1u);
    EXPECT_EQ(installerRequests[0].range, "bytes=" + std::to_string(kept.size()) + "-");
    EXPECT_EQ(installerRequests[0].status, 206);
  }
}

// libcurl cannot resume; killed in its download it leaves nothing under
// the installer's name, and the next run installs.
TEST_F(KilledDownloadTest, AKilledLibcurlDownloadLeavesNothingUnderTheFinalName) {
  InstallationStage stage({.https = false, .timeouts = kTimeouts});
  ASSERT_TRUE(stage.ready());
  for (const std::string& path : {kAddress, kSpare}) {
    ASSERT_TRUE(stage.backend().addFault(path + ":status=503,once"));
  }
  ASSERT_TRUE(stage.backend().addFault(kAddress + ":throttle=400000"));
  ASSERT_FALSE(killDuringDownload(stage, stage.targetHost() + ".tmpcur").empty());

  ASSERT_TRUE(stage.backend().clearFaults());
  auto second = stage.startInstaller();
  ASSERT_TRUE(second);
  ASSERT_EQ(stage.finishInstallation(*second, kRunBound), 0);
  EXPECT_EQ(stage.fullInstallerStarts(), 1u);
  EXPECT_TRUE(readHostFile(stage.targetHost()) == genuine());
}

}  // namespace
}  // namespace faults_tests
