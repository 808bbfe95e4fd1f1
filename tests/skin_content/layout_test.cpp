/*
 * Checks the layout XML files the UI toolkit reads. Each must parse as UTF-8 with a declaration
 * and a Window root, and use only known element and attribute names. Each must also hold the named
 * controls its windows need, with the right element kinds, and keep control names unique apart
 * from listed exceptions. @ texts may refer only to table identifiers, and one description text
 * must stay exactly as written. Elements are visited through forEachElement from skin_files.h, and
 * namedControls builds the name index that two of the tests share.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "skin_files.h"

namespace {

using namespace skin_tests;

// The layout language the toolkit reads (src/ui/toolkit/README.md); anything
// else is ignored by the toolkit, so a misspelt name silently loses its effect.
const std::set<std::string> kControlElements = {
    "Control", "Container", "VerticalLayout", "HorizontalLayout", "TabLayout", "Label",
    "Button",  "Option",    "Edit",           "Progress",         "BXImageControl"};
// Attributes allowed on the Window root element.
const std::set<std::string> kWindowAttributes = {
    "size", "mininfo", "maxinfo", "caption", "roundcorner", "sizebox", "layered",
    "bkcolor", "bkcolorIndex", "bkimage"};
// Attributes allowed on a Font element. Its name attribute is accepted here but left out of the
// control-name index below.
const std::set<std::string> kFontAttributes = {"id",     "name",      "size",   "bold",
                                               "italic", "underline", "default"};
// One set serves every control element, so an attribute valid on any control passes on all of
// them; e.g. maxchar is accepted on a Label.
const std::set<std::string> kControlAttributes = {
    // every control
    "name", "float", "pos", "width", "height", "minwidth", "minheight", "maxwidth", "maxheight",
    "padding", "visible", "enabled", "text", "tooltip", "font", "textcolor", "disabledtextcolor",
    "bkcolor", "bkcolorIndex", "bordercolor", "bordersize", "borderround", "bkimage", "cursor",
    "mouse",
    // containers and tabs
    "inset", "childpadding", "selectedid",
    // text
    "align", "valign", "multiline", "endellipsis", "textpadding", "showhtml", "autocalcwidth",
    // buttons and options
    "normalimage", "hotimage", "pushedimage", "disabledimage", "focusedimage", "hottextcolor",
    "pushedtextcolor", "selected", "group", "selectedimage", "selectedhotimage",
    "selectedtextcolor",
    // edit and progress
    "maxchar", "readonly", "password", "nativebkcolor", "min", "max", "value", "foreimage",
    "forecolor"};

TEST(SkinLayouts, ParseAsUtf8WithDeclarationAndUseOnlyTheToolkitsLanguage) {
  for (const std::string& file : layoutFiles()) {
    SCOPED_TRACE(file);
    EXPECT_FALSE(startsWithBom(readBytes(skinPath(file))));
    LoadedXml xml;
    loadXml(xml, file);
    ASSERT_TRUE(xml.result) << xml.result.description() << " at offset " << xml.result.offset;
    const pugi::xml_node declaration = xml.document.first_child();
    ASSERT_EQ(declaration.type(), pugi::node_declaration);
    EXPECT_STREQ(declaration.attribute("encoding").value(), "UTF-8");
    EXPECT_STREQ(xml.document.document_element().name(), "Window");

    forEachElement(file, [&](const pugi::xml_node& element) {
      const std::string kind = element.name();
      // The branches choose the allowed set by element name, and no name matches more than one
      // branch; an Include may carry only source. An unknown element is reported once, and its
      // attributes are not checked.
      const std::set<std::string>* known = nullptr;
      if (kind == "Window") known = &kWindowAttributes;
      if (kind == "Font") known = &kFontAttributes;
      if (kControlElements.count(kind)) known = &kControlAttributes;
      static const std::set<std::string> kIncludeAttributes = {"source"};
      if (kind == "Include") known = &kIncludeAttributes;
      if (!known) {
        ADD_FAILURE() << "unknown element <" << kind << ">";
        return;
      }
      // The message names the element by its name attribute, which is empty for an unnamed
      // element.
      for (pugi::xml_attribute attribute : element.attributes())
        EXPECT_TRUE(known->count(attribute.name()))
            << "<" << kind << " name=\"" << element.attribute("name").value()
            << "\"> has unknown attribute " << attribute.name();
    });
  }
}

// name -> element, of a layout and the files it includes.
std::multimap<std::string, std::string> namedControls(const std::string& layout) {
  std::multimap<std::string, std::string> named;
  forEachElement(layout, [&](const pugi::xml_node& element) {
    // Font elements are left out because their name attribute belongs to the font, not to a
    // control. Elements with no name attribute are left out too.
    if (!element.attribute("name").empty() && std::string(element.name()) != "Font")
      named.emplace(element.attribute("name").value(), element.name());
  });
  return named;
}

TEST(SkinLayouts, HoldEveryControlTheirWindowsUse) {
  // Controls that both main-window layouts must hold. withMore takes its list by value and appends
  // these, so each layout's own list literal is extended without touching the others.
  const std::vector<std::pair<std::string, std::string>> mainShared = {
      {"titlename", "Label"}, {"minbtn", "Button"}, {"closebtn", "Button"},
      {"maintab", "TabLayout"}, {"protocoleLayout", "HorizontalLayout"},
      {"acceptprotocolopt", "Option"}, {"protocollinkbtn", "Button"},
      {"userdefinitionLayout", "HorizontalLayout"}, {"userdefinitionBtn", "Button"},
      {"backLayout", "HorizontalLayout"}, {"backBtn", "Button"},
      {"userdefinitionsui", "VerticalLayout"}, {"pathedit", "Edit"}, {"browsebtn", "Button"},
      {"errorpathnoticeui", "Label"}, {"installnowbtn", "Button"},
      {"installprogressbar", "Progress"}, {"homepageBtn", "Button"},
      {"apkinstallprogresslabel", "Label"}, {"apkfilenamelabel", "Label"},
      {"apkinstallprogressbar", "Progress"}, {"tastenowbtn", "Button"}};
  auto withMore = [&](std::vector<std::pair<std::string, std::string>> more) {
    more.insert(more.end(), mainShared.begin(), mainShared.end());
    return more;
  };
  const std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected = {
      {"mainframe.xml",
       withMore({{"backgroundImage", "Control"}, {"maskLayerControl", "Control"},
                 {"iconControl", "BXImageControl"}, {"nameLabel", "Label"},
                 {"spaceDefineControl", "Control"}, {"preReadyLabel", "Label"},
                 {"installprogresslabel", "Label"}, {"filenamelabel", "Label"}})},
      {"mainframe_xp.xml",
       withMore({{"confirmprotocolbtn", "Button"}, {"addQQGroupBtn", "Button"},
                 {"scrollbar", "VerticalLayout"}})},  // from scrollbar.xml
      {"downloaderbox.xml",
       {{"titlelabel", "Label"}, {"closebtn", "Button"}, {"descriptlabel", "Label"},
        {"bottombar", "HorizontalLayout"}, {"btnLeft", "Button"}, {"btnRight", "Button"},
        {"bottombar2", "HorizontalLayout"}, {"btnSure", "Button"}}},
      {"downloaderErrorBox.xml",
       {{"titlelabel", "Label"}, {"btnCancel", "Button"}, {"descriptlabel", "Label"},
        {"bottombar", "HorizontalLayout"}, {"tryBtn", "Button"}, {"browserBtn", "Button"}}},
      {"common/xml_messagebox_noicon.xml",
       {{"rootLayout", "VerticalLayout"}, {"titlelabel", "Label"}, {"closebtn", "Button"},
        {"msgiconimage", "Control"}, {"descriptlabel", "Label"},
        {"bottombar", "HorizontalLayout"}}},
      {"xml_shadowframe.xml", {{"contentLayout", "VerticalLayout"}}},
      {"xml_to32player.xml",
       {{"titlelabel", "Label"}, {"closebtn", "Button"}, {"msgiconimage", "Control"},
        {"descriptlabel", "Label"}}}};
  // For each layout, every listed name must exist. The first control with that name, the one the
  // toolkit reaches, must be of the listed element.
  for (const auto& [layout, controls] : expected) {
    SCOPED_TRACE(layout);
    const auto named = namedControls(layout);
    for (const auto& [name, element] : controls) {
      const auto found = named.find(name);
      ASSERT_NE(found, named.end()) << "no control " << name;
      EXPECT_EQ(found->second, element) << name;
    }
  }
}

// The toolkit finds controls by name, so a name used twice reaches only the
// first control. Twice on purpose: the download pages' shared home-page link
// and the failure box's two ways out.
TEST(SkinLayouts, NamesAreUniqueExceptTheSharedOnes) {
  // The files and the names each of them may repeat. Any other name found more than once in any
  // layout fails, and its count is shown.
  const std::map<std::string, std::set<std::string>> shared = {
      {"mainframe.xml", {"homepageBtn"}}, {"downloaderErrorBox.xml", {"btnCancel"}}};
  for (const std::string& file : layoutFiles()) {
    SCOPED_TRACE(file);
    const auto named = namedControls(file);
    // upper_bound jumps past every entry with the current name, so each distinct name is visited
    // once; e.g. three homepageBtn entries give one pass with count 3.
    for (auto it = named.begin(); it != named.end(); it = named.upper_bound(it->first)) {
      if (named.count(it->first) == 1) continue;
      const auto allowed = shared.find(file);
      EXPECT_TRUE(allowed != shared.end() && allowed->second.count(it->first))
          << it->first << " is used " << named.count(it->first) << " times";
    }
  }
}

TEST(SkinLayouts, AtReferencesNameTextsOfTheTable) {
  // Every column-1 cell of the table counts as an identifier, header rows included.
  std::set<std::string> identifiers;
  for (const auto& cells : tableLines())
    if (cells.size() > 1) identifiers.insert(cells[1]);
  for (const std::string& file : layoutFiles()) {
    SCOPED_TRACE(file);
    forEachElement(file, [&](const pugi::xml_node& element) {
      for (const char* attribute : {"text", "tooltip"}) {
        const std::string value = element.attribute(attribute).value();
        // A value starting with '@' is a reference, and substr(1) drops the '@'; so "@cancel" must
        // match a table identifier "cancel". Any other text is taken literally and not checked.
        if (value.rfind('@', 0) == 0) {
          EXPECT_TRUE(identifiers.count(value.substr(1)))
              << element.attribute("name").value() << " refers to " << value;
        }
      }
    });
  }
}

// The spaces push the second sentence onto the second line, under the
// transparent button; an editor that trims or tabifies them breaks the box.
TEST(SkinLayouts, DownloadFailureDescriptionKeepsItsSpacesAndMarkup) {
  std::string description;
  // If more than one element were named descriptlabel, the last one visited would win. If none
  // exists, description stays empty and the check fails.
  forEachElement("downloaderErrorBox.xml", [&](const pugi::xml_node& element) {
    if (std::string(element.attribute("name").value()) == "descriptlabel")
      description = element.attribute("text").value();
  });
  // Building the 24 spaces with std::string(24, ' ') keeps the count exact and visible in the
  // source.
  EXPECT_EQ(description, "下载失败，请检查网络后重试。如果未能解决请使" + std::string(24, ' ') +
                             "用浏览器下载。<c 6666FF>点击前往</c>");
}

}  // namespace
