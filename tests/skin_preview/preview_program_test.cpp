// The skin preview program: it renders a picture of every layout the
// installer's windows open, each one not blank; a skin folder given on the
// command line takes over from the package; a wrong command line is refused.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"
#include "ui/image/png_codec.h"

// Declared here so that posix_spawn can pass the child the test process's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(VIREO_BIN_DIR) + "/vireo-skin-preview";

// Runs the program and returns its exit code (-1: it did not end in 60 s).
int run(std::vector<std::string> arguments, const fs::path& log) {
  // The program path becomes argv[0], which posix_spawn also uses as the file to execute.
  // `arguments` is taken by value, so the char pointers collected next stay valid until the call
  // returns.
  arguments.insert(arguments.begin(), kProgram);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The log is opened onto stdout, truncated on each run, and stderr is then duplicated onto it.
  // The open has to come before the dup2 so that both streams land in the same file.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns -1, the same value as a timeout, so callers cannot tell the two apart.
  if (spawned != 0) return -1;
  int status = 0;
  // 6000 polls of 10 ms each give the 60 s limit.
  for (int waited = 0; waited < 6000; ++waited) {
    // A child ended by a signal instead of exit also returns -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The blocking waitpid after SIGKILL reaps the child, so no zombie is left behind.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool decode(const fs::path& path, image::Bitmap& bitmap) { return image::decodePng(readFile(path), bitmap, 4096); }

// Blank: (nearly) one colour, or mostly transparent.
bool isBlank(const image::Bitmap& b) {
  std::set<std::uint32_t> colours;
  size_t opaque = 0;
  // `i + 3 < size` stops short of a trailing partial pixel.
  for (size_t i = 0; i + 3 < b.rgba.size(); i += 4) {
    // Colours are counted on RGB only; alpha is checked separately just below.
    colours.insert((std::uint32_t{b.rgba[i]} << 16) | (std::uint32_t{b.rgba[i + 1]} << 8) | b.rgba[i + 2]);
    if (b.rgba[i + 3] > 200) ++opaque;
  }
  // `rgba.size() / 4` is the pixel count. For a 640 x 400 picture that is 256000, so fewer than
  // 85333 pixels with alpha above 200 makes it blank, as do fewer than 16 distinct colours.
  return colours.size() < 16 || opaque < b.rgba.size() / 4 / 3;
}

TEST(SkinPreviewTest, RendersEveryLayoutTheWindowsOpen) {
  vireo::testing::Sandbox sandbox;
  const fs::path out = fs::path(sandbox.folder()) / "preview";
  // On a nonzero exit the log is printed, so the program's own messages explain the failure.
  ASSERT_EQ(run({"--out", out.string()}, fs::path(sandbox.folder()) / "log.txt"), 0)
      << readFile(fs::path(sandbox.folder()) / "log.txt");
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"mainframe-0-preparing.png", {640, 400}},     {"mainframe-0-setup.png", {640, 400}},
      {"mainframe-0-custom.png", {640, 444}},        {"mainframe-1-download.png", {640, 400}},
      {"mainframe-2-game.png", {640, 400}},          {"mainframe-3-finish.png", {640, 400}},
      {"mainframe_xp-0-setup.png", {656, 428}},      {"mainframe_xp-1-licence.png", {656, 428}},
      {"downloaderbox.png", {436, 220}},             {"downloaderbox-downloading.png", {436, 220}},
      {"downloaderErrorBox.png", {436, 240}},        {"messagebox.png", {436, 220}},
      {"messagebox-long.png", {436, 260}},           {"xml_shadowframe.png", {900, 680}},
      {"xml_to32player.png", {436, 266}},            {"mainframe-on-shadow.png", {738, 500}},
  };
  for (const auto& [file, size] : expected) {
    SCOPED_TRACE(file);
    image::Bitmap picture;
    ASSERT_TRUE(decode(out / file, picture));
    EXPECT_EQ(picture.width, static_cast<std::uint32_t>(size.first));
    EXPECT_EQ(picture.height, static_cast<std::uint32_t>(size.second));
    EXPECT_FALSE(isBlank(picture));
  }
}

TEST(SkinPreviewTest, ASkinFolderTakesOverFromThePackageAndBadArgumentsAreRefused) {
  vireo::testing::Sandbox sandbox;
  const fs::path folder = fs::path(sandbox.folder());
  const fs::path skin = folder / "skin";
  fs::create_directories(skin);
  // This layout replaces only the package's downloaderbox.xml, and its 300 x 150 size is how the
  // test tells it was used.
  std::ofstream(skin / "downloaderbox.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window size=\"300,150\"><VerticalLayout bkcolorIndex=\"4\">"
         "<Label text=\"@prompt\" textcolor=\"#FFFFFFFF\" align=\"center\"/></VerticalLayout></Window>";
  const fs::path out = folder / "preview";
  ASSERT_EQ(run({"--skin", skin.string(), "--out", out.string()}, folder / "log.txt"), 0)
      << readFile(folder / "log.txt");
  image::Bitmap picture;
  ASSERT_TRUE(decode(out / "downloaderbox.png", picture));
  EXPECT_EQ(picture.width, 300u);
  EXPECT_EQ(picture.height, 150u);
  ASSERT_TRUE(decode(out / "downloaderErrorBox.png", picture)) << "the other layouts come from the package";
  EXPECT_EQ(picture.width, 436u);

  // Exit code 2 is expected for a skin folder that does not exist, for "--out" with no value and
  // for an unknown option.
  EXPECT_EQ(run({"--skin", (folder / "missing").string(), "--out", out.string()}, folder / "log.txt"), 2);
  EXPECT_EQ(run({"--out"}, folder / "log.txt"), 2);
  EXPECT_EQ(run({"--bogus", "1"}, folder / "log.txt"), 2);
}

}  // namespace
