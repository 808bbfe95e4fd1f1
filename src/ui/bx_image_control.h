// The image control of the layouts' "BXImageControl" element. Normally it
// draws like a plain control with its "bkimage". Switched to its own picture
// (setOwnPicture), it decodes the picture file itself (PNG, JPEG or BMP, by
// content) and shows the band of it that fits the control's proportions,
// resampled to the control's size once, on the first paint, and kept. A press
// or a double click on it sends "click". UI thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/image/cairo_bitmap.h"
#include "ui/image/png_codec.h"
#include "ui/toolkit/control_ui.h"

class BXImageControl : public DuiLib::CControlUI {
 public:
  static constexpr const wchar_t* kElementName = L"BXImageControl";

  BXImageControl() = default;
  ~BXImageControl() override;

  std::wstring getClass() const override { return kElementName; }
  void* getInterface(const std::wstring& name) override;

  bool ownPicture() const { return ownPicture_; }
  void setOwnPicture(bool own) { ownPicture_ = own; }
  // Drops the pictures it holds. Without its own picture the path becomes
  // the control's "bkimage"; with it the file is decoded (a file that does
  // not decode is logged and the control goes back to its "bkimage").
  void _setBkImage(const std::wstring& path);
  // An alpha mask for the fitted picture (scaled to it).
  void setMask(const image::Bitmap& mask);

  bool hasDecodedPicture() const { return decoded_ != nullptr; }
  // The picture as drawn (empty until the first paint).
  const image::Bitmap* fittedPicture() const { return fitted_.get(); }

  void doEvent(DuiLib::TEventUI& event) override;
  // It takes presses itself (a press sends "click"), also in a caption.
  bool isInteractive() const override { return true; }

 protected:
  void paintBkImage(cairo_t* cr) override;

 private:
  void buildFitted();

  bool ownPicture_ = false;
  std::unique_ptr<image::Bitmap> decoded_;
  std::unique_ptr<image::Bitmap> fitted_;
  std::unique_ptr<image::Bitmap> mask_;
  // The picture as drawn, in Cairo's form: made on the first paint after the
  // picture changed, so that a repaint does not convert it again.
  image::CairoSurface surface_;
};

// The installer's custom controls for the toolkit's factory (start-up
// registers it): a BXImageControl for "BXImageControl", nothing for every
// other element name.
DuiLib::CControlUI* createInstallerControl(const std::wstring& elementName);
