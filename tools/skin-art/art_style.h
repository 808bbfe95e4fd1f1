// The look of the skin in one place: every colour, corner radius and size
// the pictures are drawn with. Adjust the look here; the pictures follow.
// Colours are 0xAARRGGBB, as in the layouts.
#pragma once

#include <cstdint>

namespace skin_art::style {

// Surfaces (the toolkit's palette entries 3 and 4 and their neighbours).
constexpr std::uint32_t kTitleBar = 0xFF36363D;
constexpr std::uint32_t kContent = 0xFF28282E;
constexpr std::uint32_t kSunken = 0xFF1E1E23;      // edit boxes, wells
constexpr std::uint32_t kRaised = 0xFF3A3A42;      // progress track, disabled button
constexpr std::uint32_t kHairline = 0xFF4B4B52;    // borders
constexpr std::uint32_t kWindowEdge = 0xFF141418;  // the outline around the main window

// Blue primary button (palette entry 6 is its resting colour).
constexpr std::uint32_t kPrimary = 0xFF2F80ED;
constexpr std::uint32_t kPrimaryLight = 0xFF4B93F2;  // hover
constexpr std::uint32_t kPrimaryTop = 0xFF3D8CF3;    // top of the resting gradient
constexpr std::uint32_t kPrimaryDark = 0xFF2468C6;   // pushed

// Quiet grey cancel button.
constexpr std::uint32_t kSecondary = 0xFF45454D;
constexpr std::uint32_t kSecondaryLight = 0xFF52525B;  // hover
constexpr std::uint32_t kSecondaryDark = 0xFF3A3A41;   // pushed

// Title-bar glyphs and their hover plates.
constexpr std::uint32_t kGlyph = 0xFFB4B4BC;
constexpr std::uint32_t kGlyphActive = 0xFFFFFFFF;
constexpr std::uint32_t kHoverPlate = 0x1AFFFFFF;
constexpr std::uint32_t kPushedPlate = 0x10FFFFFF;
constexpr std::uint32_t kClose = 0xFFE5484D;
constexpr std::uint32_t kCloseDark = 0xFFC23A3F;

// Signs.
constexpr std::uint32_t kNoticeTop = 0xFFFFB84D;
constexpr std::uint32_t kNoticeBottom = 0xFFF0961C;
constexpr std::uint32_t kOkTop = 0xFF3CCB7F;
constexpr std::uint32_t kOkBottom = 0xFF21A25C;
constexpr std::uint32_t kSpinner = 0xFFE8ECF4;

// Product icon.
constexpr std::uint32_t kIconTop = 0xFF5FAEFF;
constexpr std::uint32_t kIconBottom = 0xFF1D59D3;
constexpr std::uint32_t kIconSun = 0xFFFFC857;

// Background art.
constexpr std::uint32_t kBackdropTop = 0xFF2B2E3A;
constexpr std::uint32_t kBackdropBottom = kContent;  // meets the window below the art
constexpr std::uint32_t kGlowBlue = 0xFF2F80ED;
constexpr std::uint32_t kGlowViolet = 0xFF7A5CE6;
constexpr std::uint32_t kGlowTeal = 0xFF22B8CF;

constexpr std::uint32_t kShadow = 0xFF000000;

// Corner radii. A layout's "roundcorner" and "borderround" give the corner
// ellipse's width and height, so the main window's "9,9" is a radius of 4.5;
// the dialogs' panels use the same corner ("borderround" 9,9 on their title
// bar and content) so every window has one outline.
constexpr double kWindowRadius = 4.5;
constexpr double kPanelRadius = 4.5;   // dialog panels
constexpr double kButtonRadius = 4;    // 32-pixel buttons, edit box
constexpr double kLargeButtonRadius = 6;  // the 160 x 42 install button
constexpr double kCheckRadius = 3;
constexpr double kBarRadius = 4;       // progress and scroll bars (half their thickness)

// Sizes of the pictures that are drawn at their own size.
constexpr int kMainWidth = 640;
constexpr int kMainHeight = 400;
constexpr int kIconSize = 96;
constexpr int kTitleLogoSize = 20;
constexpr int kSignSize = 48;
constexpr int kSpinnerFrames = 12;
constexpr int kTitleButtonSize = 30;
constexpr int kCheckSize = 16;
constexpr int kArrowSize = 10;
constexpr int kInstallButtonWidth = 160;
constexpr int kInstallButtonHeight = 42;
constexpr int kButtonWidth = 108;
constexpr int kButtonHeight = 32;
constexpr int kBarThickness = 8;

// Dialog shadow frame: the panel sits this far inside the layered window
// (the boxes' layouts use the same inset) and the title band is this tall.
constexpr int kBoxInsetLeft = 16;
constexpr int kBoxInsetTop = 16;
constexpr int kBoxInsetRight = 20;
constexpr int kBoxInsetBottom = 20;
constexpr int kBoxTitleHeight = 34;

// Main window shadow frame: the framed content sits this far inside the
// shadow window when the shadow follows the main window.
constexpr int kFrameInsetLeft = 48;
constexpr int kFrameInsetTop = 40;
constexpr int kFrameInsetRight = 48;
constexpr int kFrameInsetBottom = 56;

}  // namespace skin_art::style
