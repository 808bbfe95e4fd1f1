/*
 * Draws the control either through the toolkit's own bkimage or, once it owns its picture, from
 * the bitmap that _setBkImage decodes into decoded_. On a paint, paintBkImage derives fitted_
 * (cropped, resampled and optionally masked by buildFitted) and then surface_, a Cairo copy reused
 * on later paints. _setBkImage and setMask clear these derived caches so that the next paint
 * rebuilds them from the current inputs.
 */
#include "ui/bx_image_control.h"

#include "tasks/thread_check.h"
#include "ui/image/bitmap_transform.h"
#include "ui/image/cairo_bitmap.h"
#include "ui/image/picture_decoder.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"

BXImageControl::~BXImageControl() = default;

DuiLib::CControlUI* createInstallerControl(const std::wstring& elementName) {
  return elementName == BXImageControl::kElementName ? new BXImageControl() : nullptr;
}

void* BXImageControl::getInterface(const std::wstring& name) {
  return name == kElementName ? this : CControlUI::getInterface(name);
}

void BXImageControl::_setBkImage(const std::wstring& path) {
  UI_THREAD_CHECK();
  // All three caches derive from the old picture, so they are cleared before either branch runs,
  // and a fallback to bkimage finds nothing stale.
  decoded_.reset();
  fitted_.reset();
  surface_.reset();
  if (!ownPicture_) {
    setBkImage(path);
    invalidate();
    return;
  }
  auto picture = std::make_unique<image::Bitmap>();
  std::optional<std::string> bytes = DuiLib::readSkinFile(path);
  if (bytes && image::decodePicture(*bytes, *picture)) {
    decoded_ = std::move(picture);
  } else {
    VLOG(L"Ximage load png error!  %ls", path.c_str());
    // Clearing the flag makes paintBkImage use the base class's drawing, and hasDecodedPicture
    // stays false.
    ownPicture_ = false;
  }
  invalidate();
}

void BXImageControl::setMask(const image::Bitmap& mask) {
  mask_ = std::make_unique<image::Bitmap>(mask);
  // The decoded picture stays; only what the mask shapes is rebuilt.
  fitted_.reset();
  surface_.reset();
  invalidate();
}

void BXImageControl::buildFitted() {
  const auto width = static_cast<std::uint32_t>(DuiLib::rectWidth(pos_));
  const auto height = static_cast<std::uint32_t>(DuiLib::rectHeight(pos_));
  auto fitted = std::make_unique<image::Bitmap>();
  // On failure fitted_ stays empty, and paintBkImage then draws nothing.
  if (!image::fitToControl(*decoded_, width, height, *fitted)) return;
  if (mask_) {
    image::Bitmap mask;
    if (image::resample(*mask_, fitted->width, fitted->height, mask)) {
      for (std::size_t i = 3; i < fitted->rgba.size(); i += 4) {
        // Multiplies the two alphas: picture alpha 200 under mask alpha 128 gives 200 * 128 / 255
        // = 100. If the mask cannot be resampled, the picture stays unmasked.
        fitted->rgba[i] = static_cast<std::uint8_t>(fitted->rgba[i] * mask.rgba[i] / 255);
      }
    }
  }
  fitted_ = std::move(fitted);
}

void BXImageControl::paintBkImage(cairo_t* cr) {
  if (!ownPicture_ || !decoded_) {
    CControlUI::paintBkImage(cr);
    return;
  }
  const LONG width = DuiLib::rectWidth(pos_), height = DuiLib::rectHeight(pos_);
  if (width <= 0 || height <= 0) return;
  if (!surface_) {
    const image::Bitmap* picture = decoded_.get();
    const bool sameSize =
        static_cast<LONG>(decoded_->width) == width && static_cast<LONG>(decoded_->height) == height;
    // A picture already at the control's size with no mask is drawn as decoded, so fitted_ is not
    // built in that case.
    if (!sameSize || mask_) {
      if (!fitted_) buildFitted();
      if (!fitted_) return;
      picture = fitted_.get();
    }
    surface_ = image::toCairoSurface(*picture);
    if (!surface_) return;
  }
  image::drawSurface(cr, surface_.get(), pos_.left, pos_.top, width, height);
}

void BXImageControl::doEvent(DuiLib::TEventUI& event) {
  if ((event.type == DuiLib::UiEvent::ButtonDown || event.type == DuiLib::UiEvent::DoubleClick) && isEnabled()) {
    sendNotify(L"click");
  }
  CControlUI::doEvent(event);
}
