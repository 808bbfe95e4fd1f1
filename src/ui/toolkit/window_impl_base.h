// The base of the installer's windows: a CWindowWnd whose content is built
// from a layout file, with a paint manager, a notify table and the usual
// message handlers.
//
// A window class provides getSkinFile() and getWindowClassName(), may add
// its notify table in its constructor (addNotifyTable; searched before the
// base table, whose one row sends every "click" to onClick), registers fonts
// and finds its controls in initWindow(), and handles messages in the
// virtual handlers or in handleCustomMessage.
//
// The base "click" row: "closebtn" closes the window (IDCANCEL), "minbtn"
// minimises, "maxbtn" maximises, "restorebtn" restores. A close request of
// the window manager (Alt+F4) behaves as a click on the window's
// "closebtn" (through the window's own table first); a window without one
// closes with IDCANCEL.
//
// Control helpers (findControl<T>, setControlText, ...) skip a control the
// layout lacks and log it.
#pragma once

#include <string>

#include "ui/toolkit/control_ui.h"
#include "ui/toolkit/notify_pump.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/ui_interfaces.h"
#include "ui/toolkit/window_wnd.h"

namespace DuiLib {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  CPaintManagerUI& getManager() { return paintManager_; }

  // INotifyUI: runs the notify tables.
  void notify(TNotifyUI& msg) override;
  // IDialogBuilderCallback: no custom controls by default.
  CControlUI* createControl(const std::wstring& className) override { return nullptr; }
  // IMessageFilterUI: nothing filtered by default.
  LRESULT messageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override { return 0; }

  // The code the window was closed with (close(result)); 0 while open.
  UINT getCloseResult() const { return closeResult_; }

  // ---- controls by name ----
  CControlUI* findControl(const std::wstring& name) const;
  template <class T>
  T* findControl(const std::wstring& name) const {
    return dynamic_cast<T*>(findControl(name));
  }
  void setControlText(const std::wstring& name, const std::wstring& text);
  std::wstring getControlText(const std::wstring& name) const;
  void showControl(const std::wstring& name, bool show);
  void enableControl(const std::wstring& name, bool enable);
  void setControlAttribute(const std::wstring& name, const std::wstring& attribute, const std::wstring& value);
  bool isOptionSelected(const std::wstring& name) const;
  void setProgressValue(const std::wstring& name, int value);
  bool selectTab(const std::wstring& name, int index);

  // Registers a font of this window (see CPaintManagerUI::addFont).
  void addFont(int id, const std::wstring& family, int size, bool bold = false, bool underline = false,
               bool italic = false);
  void setDefaultFont(const std::wstring& family, int size, bool bold = false, bool underline = false,
                      bool italic = false);

 protected:
  // The layout file (skin-relative).
  virtual std::wstring getSkinFile() const = 0;
  // Called once the layout is built and laid out, before the window shows.
  virtual void initWindow() {}
  // The base row of the notify table.
  virtual void onClick(TNotifyUI& msg);
  // The window manager's close: a click on "closebtn" by default.
  virtual void onCloseRequest();

  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Handlers; set `handled` to keep the base behaviour from running.
  virtual LRESULT onCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onTimer(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual LRESULT onSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  // Every other message (posted ones included).
  virtual LRESULT handleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  SIZE initialSize() const override;

  CPaintManagerUI paintManager_;

 private:
  UINT closeResult_ = 0;
};

}  // namespace DuiLib
