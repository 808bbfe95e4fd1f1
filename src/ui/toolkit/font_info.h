// A font of a window: family, pixel size and style, and the Pango
// description it paints with. The layouts' "微软雅黑" does not exist on
// Linux; it is painted with a family list that puts one Chinese face with
// Latin glyphs first, so that mixed Chinese and Latin text has one look.
#pragma once

#include <pango/pango.h>

#include <memory>
#include <string>

namespace DuiLib {

class TFontInfo {
 public:
  TFontInfo() = default;
  TFontInfo(std::wstring family, int size, bool bold, bool underline, bool italic);

  const std::wstring& family() const { return family_; }
  int size() const { return size_; }  // pixels (the em height)
  bool bold() const { return bold_; }
  bool underline() const { return underline_; }
  bool italic() const { return italic_; }

  // Owned by the font; valid while it lives.
  const PangoFontDescription* description() const { return description_.get(); }

 private:
  std::wstring family_;
  int size_ = 12;
  bool bold_ = false;
  bool underline_ = false;
  bool italic_ = false;
  std::shared_ptr<PangoFontDescription> description_;
};

// The Pango family list painted for a family name of a layout.
std::string pangoFamilyList(const std::wstring& family);

}  // namespace DuiLib
