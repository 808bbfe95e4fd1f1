// vireo-skin-preview: renders every layout of the skin, in the states the
// installer's windows show, to PNG files through the toolkit's offscreen
// host, with the texts resolved in Chinese. Reviewers of a skin change look
// at these pictures.
//
//   vireo-skin-preview [--skin FOLDER] [--out FOLDER] [--scale N]
//
// --skin: a skin source folder (e.g. the checkout's skin/) laid over the
//         package the program carries, so edited layouts and texts show
//         without rebuilding (pictures still come from the package unless
//         the folder holds them).
// --out:  where the pictures go (default: skin-preview/ beside the bin/
//         folder of this program, i.e. build/skin-preview/).
// --scale: device pixels per window pixel (default 1; 2 for a closer look).
//
// Exit code 0 when every picture was written, 1 when one was not, 2 for a
// wrong command line or a skin that cannot be prepared.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/entry.h"
#include "preview_scenes.h"
#include "shadow_composite.h"
#include "skin_setup.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path skin;
  fs::path out;
  double scale = 1.0;
};

int usage(const char* message) {
  std::fprintf(stderr, "vireo-skin-preview: %s\nusage: vireo-skin-preview [--skin FOLDER] [--out FOLDER] [--scale N]\n",
               message);
  return 2;
}

fs::path defaultOutput() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return "skin-preview";
  return exe.parent_path().parent_path() / "skin-preview";
}

bool parse(int argc, char** argv, Options& options) {
  options.out = defaultOutput();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    if (arg == "--skin") {
      options.skin = value;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--scale") {
      options.scale = std::atof(value.c_str());
      if (options.scale < 0.5 || options.scale > 4) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool write(DuiLib::OffscreenWindowHost* host, const fs::path& file, double scale) {
  bool written = host && host->renderToPng(file.string(), scale);
  std::printf("%s %s\n", written ? "wrote" : "FAILED", file.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  platform::initialize(argc, argv);
  Options options;
  if (!parse(argc, argv, options)) return usage("wrong arguments");
  skin_preview::SkinSetupResult setup = skin_preview::prepareSkin(options.skin);
  if (!setup.ok) return usage(setup.error.c_str());
  std::error_code error;
  fs::create_directories(options.out, error);
  if (error) return usage(("cannot create " + options.out.string() + ": " + error.message()).c_str());

  bool all = true;
  for (const skin_preview::Scene& scene : skin_preview::allScenes()) {
    std::unique_ptr<skin_preview::PreviewWindow> window = skin_preview::openScene(scene);
    all = write(window ? window->host() : nullptr, options.out / scene.picture, options.scale) && all;
    if (window) window->destroyWindow();
  }
  all = skin_preview::writeMainWindowOnShadow(options.out / "mainframe-on-shadow.png", options.scale) && all;
  return all ? 0 : 1;
}
