// A horizontal progress bar from `min` to `max` (0 to 100 by default). The
// background image is the track; the fore image (or the fore colour) is drawn
// into the filled part, so that a nine-slice fore image keeps its ends.
#pragma once

#include "ui/toolkit/label_ui.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  std::wstring getClass() const override { return L"Progress"; }
  void* getInterface(const std::wstring& name) override;

  int getMinValue() const { return min_; }
  int getMaxValue() const { return max_; }
  void setMinValue(int value);
  void setMaxValue(int value);
  int getValue() const { return value_; }
  // Clamped to min..max.
  void setValue(int value);
  void setForeImage(const std::wstring& image);

  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void paintStatusImage(cairo_t* cr) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  std::wstring foreImage_;
  UiColor foreColor_ = 0;
};

}  // namespace DuiLib
