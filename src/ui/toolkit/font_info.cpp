#include "ui/toolkit/font_info.h"

#include <algorithm>

#include "utility/ustring.h"

namespace DuiLib {

namespace {
// One face with both scripts first; then what a Debian desktop may have.
constexpr const char* kChineseLatinFamilies = "WenQuanYi Micro Hei,Noto Sans CJK SC,Droid Sans Fallback,sans-serif";
}  // namespace

std::string pangoFamilyList(const std::wstring& family) {
  if (family.empty() || family == L"微软雅黑" || family == L"Microsoft YaHei" || family == L"宋体" ||
      family == L"SimSun") {
    return kChineseLatinFamilies;
  }
  std::string name = utility::ustring::wideToUtf8(family);
  // A family list is comma separated: a comma inside a name would split it.
  std::replace(name.begin(), name.end(), ',', ' ');
  return name + "," + kChineseLatinFamilies;
}

TFontInfo::TFontInfo(std::wstring family, int size, bool bold, bool underline, bool italic)
    : family_(std::move(family)), size_(std::clamp(size, 1, 400)), bold_(bold), underline_(underline),
      italic_(italic) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, pangoFamilyList(family_).c_str());
  pango_font_description_set_absolute_size(d, size_ * PANGO_SCALE);
  pango_font_description_set_weight(d, bold_ ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  description_.reset(d, pango_font_description_free);
}

}  // namespace DuiLib
