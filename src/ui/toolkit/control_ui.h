// The base of every control: a rectangle in its window with a name, layout
// properties (fixed, minimum and maximum size, padding, float position),
// looks (background colour, palette colour, image, border, text colour and
// font) and a text. It paints itself with Cairo and gets mouse and keyboard
// events from its window's paint manager. UI thread only.
//
// Attributes of the layout language reach a control through setAttribute;
// the typed setters below do the same from code. Setters that change the
// layout ask the window for a new layout; setters that change looks repaint.
#pragma once

#include <cairo.h>

#include <string>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

class CPaintManagerUI;
class CContainerUI;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The element name without "UI" ("Control", "Label", ...).
  virtual std::wstring getClass() const { return L"Control"; }
  // This object as the named interface ("Control", "Label", ... or a
  // custom name), or null. Custom controls answer their own names.
  virtual void* getInterface(const std::wstring& name);

  const std::wstring& getName() const { return name_; }
  void setName(const std::wstring& name) { name_ = name; }
  CControlUI* getParent() const { return parent_; }
  CPaintManagerUI* getManager() const { return manager_; }
  // Called when the control joins a window (and for its children).
  virtual void setManager(CPaintManagerUI* manager, CControlUI* parent);

  // ---- text ----
  const std::wstring& getText() const { return text_; }
  // "@id" is looked up in the text table (kept as written when missing).
  virtual void setText(const std::wstring& text);
  const std::wstring& getToolTip() const { return tooltip_; }
  void setToolTip(const std::wstring& text);

  // ---- state ----
  // Visible when itself and every parent are visible.
  bool isVisible() const;
  bool isOwnVisible() const { return visible_; }
  virtual void setVisible(bool visible = true);
  bool isEnabled() const;
  virtual void setEnabled(bool enabled = true);
  bool isMouseEnabled() const { return mouseEnabled_; }
  void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  bool isFocused() const;
  void setFocus();
  // True for controls that take a press themselves: a press on them inside
  // the window's caption area does not drag the window.
  virtual bool isInteractive() const { return false; }

  // ---- layout ----
  // The rectangle in window pixels, set by the parent's layout.
  const RECT& getPos() const { return pos_; }
  virtual void setPos(RECT rc);
  bool isFloat() const { return float_; }
  void setFloat(bool f);
  // With float: the rectangle relative to the parent's top-left.
  const RECT& getFloatPos() const { return floatPos_; }
  void setFloatPos(const RECT& rc);
  const RECT& getPadding() const { return padding_; }
  void setPadding(const RECT& rc);
  int getFixedWidth() const { return fixedWidth_; }
  void setFixedWidth(int cx);  // 0: share what is left; negative counts as 0
  int getFixedHeight() const { return fixedHeight_; }
  void setFixedHeight(int cy);
  int getMinWidth() const { return minWidth_; }
  void setMinWidth(int cx);
  int getMaxWidth() const { return maxWidth_; }
  void setMaxWidth(int cx);
  int getMinHeight() const { return minHeight_; }
  void setMinHeight(int cy);
  int getMaxHeight() const { return maxHeight_; }
  void setMaxHeight(int cy);
  // The size this control wants in a layout (its fixed size; 0 = any).
  virtual SIZE estimateSize(SIZE available);

  // ---- looks ----
  UiColor getBkColor() const { return bkColor_; }
  void setBkColor(UiColor color);
  bool setBkColorIndex(int index);  // the palette colour; false outside 0..6
  const std::wstring& getBkImage() const { return bkImage_; }
  void setBkImage(const std::wstring& image);
  UiColor getTextColor() const { return textColor_; }
  void setTextColor(UiColor color);
  UiColor getDisabledTextColor() const { return disabledTextColor_; }
  void setDisabledTextColor(UiColor color);
  int getFont() const { return font_; }
  void setFont(int index);
  void setBorderColor(UiColor color);
  void setBorderSize(int size);
  void setBorderRound(SIZE round);
  CursorKind getCursor() const { return cursor_; }
  void setCursor(CursorKind cursor) { cursor_ = cursor; }

  // Sets a layout attribute by name; false (nothing changed) for a name the
  // control does not know or a value it cannot read.
  virtual bool setAttribute(const std::wstring& name, const std::wstring& value);

  std::uintptr_t getTag() const { return tag_; }
  void setTag(std::uintptr_t tag) { tag_ = tag; }

  // ---- tree ----
  // This control or a descendant with the name, or null.
  virtual CControlUI* findControl(const std::wstring& name);
  // The topmost visible control at the point that takes mouse events.
  virtual CControlUI* findControlAt(POINT pt);

  // ---- painting and events (the paint manager calls these) ----
  virtual void doPaint(cairo_t* cr, const RECT& dirty);
  virtual void doEvent(TEventUI& event);
  // A repeating timer of this control: the window gets "timer" notifications
  // from it (wParam: `id`) until killTimer or the control goes.
  bool setTimer(UINT id, UINT intervalMs);
  bool killTimer(UINT id);
  // Asks the window for a new layout and a repaint.
  void needUpdate();
  // Asks for a repaint of this control.
  void invalidate();

 protected:
  virtual void paintBkColor(cairo_t* cr);
  virtual void paintBkImage(cairo_t* cr);
  virtual void paintStatusImage(cairo_t* cr) {}
  virtual void paintText(cairo_t* cr) {}
  virtual void paintBorder(cairo_t* cr);
  // Draws an image attribute into the control's rectangle.
  bool drawImage(cairo_t* cr, const std::wstring& image);
  // Tells the window (its notify listeners) about something that happened.
  void sendNotify(const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);

  CPaintManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  std::wstring name_;
  std::wstring text_;
  std::wstring tooltip_;
  RECT pos_{};
  RECT floatPos_{};
  RECT padding_{};
  bool float_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int minHeight_ = 0;
  int maxWidth_ = 9999999;
  int maxHeight_ = 9999999;
  UiColor bkColor_ = 0;
  std::wstring bkImage_;
  UiColor textColor_ = 0;
  UiColor disabledTextColor_ = 0;
  int font_ = -1;
  UiColor borderColor_ = 0;
  int borderSize_ = 0;
  SIZE borderRound_{};
  CursorKind cursor_ = CursorKind::Arrow;
  std::uintptr_t tag_ = 0;
};

}  // namespace DuiLib
