// Making controls from layout element names: the window's own factory
// (IDialogBuilderCallback) first, then the factories registered for the
// process (start-up registers the installer's custom controls), then the
// toolkit's own classes. UI thread only.
#pragma once

#include <functional>
#include <string>

namespace DuiLib {

class CControlUI;

class CControlFactory {
 public:
  using Creator = std::function<CControlUI*(const std::wstring& elementName)>;

  // Adds a process-wide factory; it returns null for names it does not make.
  static void registerFactory(Creator creator);
  // Removes every registered factory (tests).
  static void clearFactories();
  // A control from the registered factories or the toolkit's own classes;
  // null for an unknown name.
  static CControlUI* create(const std::wstring& elementName);
  // Only the toolkit's own classes.
  static CControlUI* createBuiltin(const std::wstring& elementName);
};

}  // namespace DuiLib
