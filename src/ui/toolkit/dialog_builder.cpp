/*
 * Reads a layout with pugixml and turns it into controls. create and createFromText store the
 * callback and manager for the run and hand the parsed document to build. build checks for the
 * <Window> root, applies its attributes and fonts to the manager, then walks the elements
 * recursively through parseChildren. Each element name goes first to the callback and then to
 * CControlFactory. <Include> elements splice another skin file's controls in place, guarded by a
 * stack of open file names and by counters that build resets for each run.
 */
#include "ui/toolkit/dialog_builder.h"

#include <algorithm>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

// Converts UTF-8 text from pugixml to a wide string; a null pointer becomes an empty string.
std::wstring wide(const char* utf8) { return utility::ustring::utf8ToWide(utf8 ? utf8 : ""); }

}  // namespace

CControlUI* CDialogBuilder::create(const std::wstring& fileName, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager) {
  // The name is normalized before reading, the same way include stack entries are, so the two can
  // be compared.
  auto bytes = readSkinFile(normalizeSkinName(fileName));
  if (!bytes) {
    VLOG(L"layout %ls cannot be read", fileName.c_str());
    return nullptr;
  }
  callback_ = callback;
  manager_ = manager;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    VLOG(L"layout %ls is not well-formed: %hs at byte %lld", fileName.c_str(), parsed.description(),
         static_cast<long long>(parsed.offset));
    return nullptr;
  }
  // The stack is seeded with the top file, so a file that includes itself is caught as a cycle.
  includeStack_ = {normalizeSkinName(fileName)};
  return build(doc, fileName);
}

CControlUI* CDialogBuilder::createFromText(const std::string& xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager) {
  callback_ = callback;
  manager_ = manager;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
    VLOG(L"layout text is not well-formed");
    return nullptr;
  }
  // Text in memory has no file name, so only included files are tracked here.
  includeStack_.clear();
  return build(doc, L"(text)");
}

CControlUI* CDialogBuilder::build(const pugi::xml_document& doc, const std::wstring& fileName) {
  // The counters are reset on each build, so a builder used twice gets the full limits each time.
  controls_ = 0;
  includes_ = 0;
  pugi::xml_node window = doc.document_element();
  if (!window || std::string(window.name()) != "Window") {
    VLOG(L"layout %ls: the root element is not <Window>", fileName.c_str());
    return nullptr;
  }
  applyWindow(window);
  // With a null parent only the first control element becomes the root; later siblings are logged
  // and skipped.
  CControlUI* root = parseChildren(window, nullptr);
  if (!root) VLOG(L"layout %ls holds no control", fileName.c_str());
  return root;
}

void CDialogBuilder::applyWindow(const pugi::xml_node& window) {
  if (!manager_) return;
  for (const pugi::xml_attribute& a : window.attributes()) {
    // A window attribute the manager rejects is logged, and the remaining attributes still apply.
    if (!manager_->setWindowAttribute(wide(a.name()), wide(a.value()))) {
      VLOG(L"window attribute %hs=\"%hs\" ignored", a.name(), a.value());
    }
  }
  for (const pugi::xml_node& child : window.children("Font")) addFont(child);
}

void CDialogBuilder::addFont(const pugi::xml_node& font) {
  if (!manager_) return;
  int id = -1, size = 12;
  parseInt(wide(font.attribute("id").value()), id);
  parseInt(wide(font.attribute("size").value()), size);
  const std::wstring family = wide(font.attribute("name").value());
  const bool bold = parseBool(wide(font.attribute("bold").value()));
  const bool italic = parseBool(wide(font.attribute("italic").value()));
  const bool underline = parseBool(wide(font.attribute("underline").value()));
  // A font marked default also becomes a numbered font when it has an id of 0 or more.
  if (parseBool(wide(font.attribute("default").value()))) {
    manager_->setDefaultFont(family, size, bold, underline, italic);
  }
  if (id >= 0) manager_->addFont(id, family, size, bold, underline, italic);
}

CControlUI* CDialogBuilder::makeControl(const std::wstring& name) {
  if (callback_) {
    // Because the callback is asked first, it can take over names the factory also makes; a null
    // result falls through to the factory.
    if (CControlUI* c = callback_->createControl(name)) return c;
  }
  return CControlFactory::create(name);
}

CControlUI* CDialogBuilder::parseChildren(const pugi::xml_node& node, CControlUI* parent) {
  CControlUI* first = nullptr;
  // Whether the parent answers "Container" decides if child elements can be added; otherwise they
  // are logged and skipped.
  auto* container = parent ? static_cast<CContainerUI*>(parent->getInterface(L"Container")) : nullptr;
  for (const pugi::xml_node& element : node.children()) {
    if (element.type() != pugi::node_element) continue;
    const std::string tag = element.name();
    // At window level, fonts were already applied by applyWindow. Inside a control, a Font element
    // goes on like any other element.
    if (tag == "Font" && !parent) continue;  // window level, done
    if (tag == "Include") {
      include(element, parent, first);
      continue;
    }
    if (parent && !container) {
      VLOG(L"<%hs> inside a control that holds no controls: ignored", tag.c_str());
      continue;
    }
    if (!parent && first) {
      VLOG(L"<%hs>: a window holds one root control; ignored", tag.c_str());
      continue;
    }
    if (controls_ >= kMaxControls) {
      // controls_ equals kMaxControls only on the first overflow and is then incremented past it,
      // so the message is logged once. Returning stops this level; outer levels stop at their next
      // element.
      if (controls_++ == kMaxControls) VLOG(L"layout has more than %d controls: the rest is ignored", kMaxControls);
      return first;
    }
    CControlUI* control = makeControl(wide(tag.c_str()));
    if (!control) {
      VLOG(L"unknown element <%hs> ignored", tag.c_str());
      continue;
    }
    // Only created controls count. An unknown element is skipped before recursion, so its children
    // are skipped too.
    ++controls_;
    // Children first, then the control joins its parent, then its attributes
    // (so that attributes about children, like "selectedid", find them).
    parseChildren(element, control);
    // For the root, container is null and the control is only returned.
    if (container) container->add(control);
    for (const pugi::xml_attribute& a : element.attributes()) {
      if (!control->setAttribute(wide(a.name()), wide(a.value()))) {
        VLOG(L"attribute %hs=\"%hs\" of <%hs> ignored", a.name(), a.value(), tag.c_str());
      }
    }
    if (!first) first = control;
  }
  return first;
}

void CDialogBuilder::include(const pugi::xml_node& element, CControlUI* parent, CControlUI*& first) {
  if (controls_ >= kMaxControls) return;  // the layout is full; logged once already
  // Every Include counts, even ones ignored later, and only the first one past the limit (the
  // 501st) is logged.
  if (++includes_ > kMaxIncludes) {
    if (includes_ == kMaxIncludes + 1) VLOG(L"layout has more than %d includes: the rest is ignored", kMaxIncludes);
    return;
  }
  const std::wstring source = normalizeSkinName(wide(element.attribute("source").value()));
  if (source.empty()) {
    VLOG(L"<Include> without a source ignored");
    return;
  }
  if (std::find(includeStack_.begin(), includeStack_.end(), source) != includeStack_.end()) {
    VLOG(L"<Include source=\"%ls\"> is a cycle: ignored", source.c_str());
    return;
  }
  // The check comes before the push, so a file build allows the top file plus eight nested
  // includes.
  if (static_cast<int>(includeStack_.size()) > kMaxIncludeDepth) {
    VLOG(L"<Include source=\"%ls\"> nested too deep: ignored", source.c_str());
    return;
  }
  auto bytes = readSkinFile(source);
  pugi::xml_document doc;
  if (!bytes || !doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf8)) {
    VLOG(L"<Include source=\"%ls\"> cannot be read or parsed: ignored", source.c_str());
    return;
  }
  pugi::xml_node root = doc.document_element();
  // The source is popped after its parse, so only nested repeats count as cycles and sibling
  // includes of the same file are allowed.
  includeStack_.push_back(source);
  // The included file's controls sit where the Include is (its <Window>
  // attributes are not applied; a root that is a control itself is taken).
  pugi::xml_node holder = std::string(root.name()) == "Window" ? root : doc;
  CControlUI* built = parseChildren(holder, parent);
  includeStack_.pop_back();
  // At window level, an include can supply the root control.
  if (!first) first = built;
}

}  // namespace DuiLib
