/*
 * Places a frameless GtkEntry in the host's GtkFixed overlay layer and drives it from the edit
 * control. setRect moves and sizes it, setStyle restyles it through a CSS provider of its own, and
 * setText writes text without echoing it back. GTK's changed and focus signals go to
 * INativeEditEvents until detach, which drops both the events target and the host. A weak pointer
 * nulls entry_ when GTK destroys the entry first, for example with its window, so every method
 * checks entry_ before it touches it.
 */
#include "ui/toolkit/gtk_native_edit.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ui/toolkit/gtk_window_host.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

// The colour is read as 0xAARRGGBB, with alpha scaled to 0..1. Example: 0x80FF0000 gives
// "rgba(255,0,0,0.502)".
std::string cssColour(UiColor c) {
  char text[48];
  std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.3f)", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                ((c >> 24) & 0xFF) / 255.0);
  return text;
}

// "A,B,sans-serif" -> "\"A\", \"B\", sans-serif"
std::string cssFamilies(const std::string& list) {
  // Names are quoted because generic CSS families only work unquoted; quoted, they would count as
  // face names. Empty names are skipped, so "A,,B" gives "\"A\", \"B\"".
  std::string out;
  size_t at = 0;
  // The <= bound lets the last segment after the final comma be read. The loop stops at the break,
  // once no comma is left.
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!name.empty()) {
      if (!out.empty()) out += ", ";
      out += (name == "sans-serif" || name == "serif" || name == "monospace") ? name : "\"" + name + "\"";
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

}  // namespace

GtkNativeEdit::GtkNativeEdit(GtkWindowHost* host, GtkWidget* layer, INativeEditEvents* events)
    : host_(host), layer_(layer), events_(events) {
  entry_ = gtk_entry_new();
  // GTK nulls entry_ when the entry is destroyed elsewhere, for example with its toplevel window.
  g_object_add_weak_pointer(G_OBJECT(entry_), reinterpret_cast<gpointer*>(&entry_));
  gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
  // This keeps the entry's own minimum width small, so the size request from setRect decides its
  // width.
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 1);
  css_ = gtk_css_provider_new();
  // At APPLICATION priority, the rules loaded by setStyle win over the theme's.
  gtk_style_context_add_provider(gtk_widget_get_style_context(entry_), GTK_STYLE_PROVIDER(css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_signal_connect(entry_, "changed", G_CALLBACK(&GtkNativeEdit::onChanged), this);
  g_signal_connect(entry_, "focus-in-event", G_CALLBACK(&GtkNativeEdit::onFocusIn), this);
  g_signal_connect(entry_, "focus-out-event", G_CALLBACK(&GtkNativeEdit::onFocusOut), this);
  // The entry starts at the layer's origin until setRect places it over the control.
  gtk_fixed_put(GTK_FIXED(layer_), entry_, 0, 0);
}

GtkNativeEdit::~GtkNativeEdit() {
  // The host drops this edit from its list, so its destroy never detaches a freed edit.
  if (host_) host_->editGone(this);
  detach();
  // entry_ is null here if GTK has already destroyed the entry.
  if (entry_) gtk_widget_destroy(entry_);
  g_object_unref(css_);
}

void GtkNativeEdit::detach() {
  if (entry_) g_signal_handlers_disconnect_by_data(entry_, this);
  events_ = nullptr;
  host_ = nullptr;
}

void GtkNativeEdit::setRect(const RECT& rc) {
  if (!entry_) return;
  gtk_fixed_move(GTK_FIXED(layer_), entry_, rc.left, rc.top);
  // Sizes are kept at 1 pixel or more: an empty rectangle gives a 1x1 entry.
  gtk_widget_set_size_request(entry_, std::max<LONG>(1, rectWidth(rc)), std::max<LONG>(1, rectHeight(rc)));
}

void GtkNativeEdit::setVisible(bool visible) {
  if (entry_) gtk_widget_set_visible(entry_, visible);
}

void GtkNativeEdit::setEnabled(bool enabled) {
  if (entry_) gtk_widget_set_sensitive(entry_, enabled);
}

void GtkNativeEdit::setStyle(const NativeEditStyle& style) {
  if (!entry_) return;
  gtk_entry_set_visibility(GTK_ENTRY(entry_), !style.password);
  // In GTK a maximum of 0 means no limit.
  gtk_entry_set_max_length(GTK_ENTRY(entry_), style.maxChars);
  gtk_editable_set_editable(GTK_EDITABLE(entry_), !style.readOnly);
  // Frame, shadow and outline are removed and min-height is set to 0, so the entry fits the
  // control's rectangle. A backgroundColor of 0 gives a transparent background, so the window's
  // own painting shows through.
  const std::string css = "entry { font-family: " + cssFamilies(style.fontFamilies) + "; font-size: " +
                          std::to_string(style.fontSize) + "px; color: " + cssColour(style.textColor) +
                          "; background: " + (style.backgroundColor ? cssColour(style.backgroundColor) : "transparent") +
                          "; border: none; box-shadow: none; outline: none; min-height: 0; padding: 0 2px; }";
  gtk_css_provider_load_from_data(css_, css.c_str(), -1, nullptr);
}

void GtkNativeEdit::setText(const std::wstring& text) {
  if (!entry_) return;
  // gtk_entry_set_text emits "changed" at once; the flag keeps onChanged from reporting text the
  // control wrote itself.
  settingText_ = true;
  gtk_entry_set_text(GTK_ENTRY(entry_), utility::ustring::wideToUtf8(text).c_str());
  settingText_ = false;
}

std::wstring GtkNativeEdit::getText() const {
  return entry_ ? utility::ustring::utf8ToWide(gtk_entry_get_text(GTK_ENTRY(entry_))) : std::wstring();
}

void GtkNativeEdit::focus() {
  // A hidden or insensitive entry is never given focus.
  if (entry_ && gtk_widget_get_visible(entry_) && gtk_widget_get_sensitive(entry_)) gtk_widget_grab_focus(entry_);
}

void GtkNativeEdit::blur() {
  if (!entry_ || !gtk_widget_has_focus(entry_)) return;
  // Unsetting the window's focus, rather than moving it elsewhere, makes the entry emit focus-out,
  // which onFocusOut reports.
  if (GtkWidget* top = gtk_widget_get_toplevel(entry_); GTK_IS_WINDOW(top)) gtk_window_set_focus(GTK_WINDOW(top), nullptr);
}

void GtkNativeEdit::onChanged(GtkEditable*, gpointer self) {
  auto* edit = static_cast<GtkNativeEdit*>(self);
  // The control gets the whole new text, read back through getText, not the change alone.
  if (!edit->settingText_ && edit->events_) edit->events_->onNativeTextChanged(edit->getText());
}

gboolean GtkNativeEdit::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  auto* edit = static_cast<GtkNativeEdit*>(self);
  if (edit->events_) edit->events_->onNativeFocus(true);
  // FALSE lets GTK go on with its default focus handling of the entry.
  return FALSE;
}

gboolean GtkNativeEdit::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* edit = static_cast<GtkNativeEdit*>(self);
  if (edit->events_) edit->events_->onNativeFocus(false);
  return FALSE;
}

}  // namespace DuiLib
