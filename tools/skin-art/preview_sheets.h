// Pictures for people, not for the skin: a contact sheet of every picture
// and a mock-up of the windows composed from the pictures at the positions
// the layouts give them. Both are for judging the look before the toolkit
// renders the real layouts.
#pragma once

#include <string>

#include "picture_catalogue.h"

namespace skin_art {

bool writeContactSheet(const Pictures& pictures, const std::string& path);
bool writeMockup(const Pictures& pictures, const std::string& path);

}  // namespace skin_art
