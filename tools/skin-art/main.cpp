// vireo-skin-art: draws the skin's pictures.
//
//   vireo-skin-art FOLDER                 every picture under FOLDER, by its
//                                         skin-relative name
//   vireo-skin-art --list                 the pictures' names, one a line
//   vireo-skin-art --contact-sheet FILE   all pictures on one sheet
//   vireo-skin-art --mockup FILE          the windows composed from them
//
// Exit codes: 0 done, 1 a file could not be written, 2 bad arguments.
#include <cstdio>
#include <string>

#include "picture_catalogue.h"
#include "png_output.h"
#include "preview_sheets.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vireo-skin-art FOLDER | --list | --contact-sheet FILE | --mockup FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const skin_art::Pictures pictures = skin_art::allPictures();
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const skin_art::Picture& picture : pictures) std::printf("%s\n", picture.name.c_str());
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--contact-sheet")
    return skin_art::writeContactSheet(pictures, argv[2]) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--mockup")
    return skin_art::writeMockup(pictures, argv[2]) ? 0 : 1;
  if (argc == 2 && argv[1][0] != '-') return skin_art::writeAllPictures(pictures, argv[1]) ? 0 : 1;
  return usage();
}
