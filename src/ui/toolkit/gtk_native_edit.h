// The native edit box of the GTK host: a GtkEntry placed over the edit
// control inside the window's overlay layer, so that input methods
// (pinyin), selection and the clipboard work as everywhere on the desktop.
// Its focus changes and typing go back to the control. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include "ui/toolkit/window_host.h"

namespace DuiLib {

class GtkWindowHost;

class GtkNativeEdit : public INativeEdit {
 public:
  GtkNativeEdit(GtkWindowHost* host, GtkWidget* layer, INativeEditEvents* events);
  ~GtkNativeEdit() override;

  void setRect(const RECT& rc) override;
  void setVisible(bool visible) override;
  void setEnabled(bool enabled) override;
  void setStyle(const NativeEditStyle& style) override;
  void setText(const std::wstring& text) override;
  std::wstring getText() const override;
  void focus() override;
  void blur() override;
  bool paintsText() const override { return true; }

  // The window is going: no more events reach the control or the host.
  void detach();

 private:
  static void onChanged(GtkEditable* editable, gpointer self);
  static gboolean onFocusIn(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean onFocusOut(GtkWidget* widget, GdkEvent* event, gpointer self);

  GtkWindowHost* host_;
  GtkWidget* layer_;
  GtkWidget* entry_;
  GtkCssProvider* css_;
  INativeEditEvents* events_;
  bool settingText_ = false;
};

}  // namespace DuiLib
