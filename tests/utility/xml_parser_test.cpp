// The XML reader: documents of every shape with the tree they give or the
// exact error that refuses them, the cursor, and documents large and deep
// enough to need a growing index and a stack-free tree.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "utility/xml_document.h"
#include "utility/xml_parser.h"

namespace {

using utility::XmlDocument;
using utility::XmlNode;
using utility::XmlParser;

// name[attr=value;...]"text"(child,child)
std::wstring describe(const XmlNode& node, const std::wstring& attributeNames) {
  std::wstring out = node.getName();
  std::wstring attributes;
  for (size_t at = 0; at < attributeNames.size();) {
    size_t comma = attributeNames.find(L',', at);
    if (comma == std::wstring::npos) comma = attributeNames.size();
    std::wstring name = attributeNames.substr(at, comma - at);
    at = comma + 1;
    std::wstring value = node.getAttribute(name);
    if (!value.empty()) attributes += (attributes.empty() ? L"" : L";") + name + L"=" + value;
  }
  if (!attributes.empty()) out += L"[" + attributes + L"]";
  if (!node.getText().empty()) out += L"\"" + node.getText() + L"\"";
  if (node.getChildCount() > 0) {
    out += L"(";
    for (int i = 0; i < node.getChildCount(); ++i) {
      out += (i ? L"," : L"") + describe(*node.getChild(i), attributeNames);
    }
    out += L")";
  }
  return out;
}

struct Case {
  const wchar_t* document;
  const wchar_t* tree;   // expected tree, or null when refused
  const wchar_t* error;  // expected error text ("" for none)
};

// Attributes the table's trees show.
const wchar_t* const kShownAttributes = L"ver,id,b,c,k,v,w,href";

TEST(XmlDocumentTest, DocumentsAndTheirTreesOrErrors) {
  const Case cases[] = {
      // A language bundle: declaration, root with "ver", children in file order.
      {L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StringBundle ver=\"100\">\r\n"
       L"  <String id=\"a\">已阅读 &lt;u #666666&gt;许可协议&lt;/u&gt;</String>\r\n"
       L"  <String id=\"b\">line1\r\nline2</String>\r\n</StringBundle>\r\n",
       L"StringBundle[ver=100](String[id=a]\"已阅读 <u #666666>许可协议</u>\",String[id=b]\"line1\r\nline2\")",
       L""},
      // A byte-order mark and white space outside the root are allowed.
      {L"\uFEFF<a/>\r\n", L"a", L""},
      {L"<!DOCTYPE a [<!ENTITY x \"y>\">]><!-- c --><a/>", L"a", L""},
      // Mismatched and stray end tags.
      {L"<a><b></a>", nullptr, L"End tag 'a' at offset 6 does not match start tag 'b' at offset 3"},
      {L"<a><b><c></a>", nullptr, L"End tag 'a' at offset 9 does not match start tag 'c' at offset 6"},
      {L"<a></b></a>", nullptr, L"No start tag for end tag 'b' at offset 3"},
      {L"<a>text", nullptr, L"Element 'a' at offset 0 not ended"},
      // The root.
      {L"<a/><b/>", nullptr, L"Root element has sibling"},
      {L"", nullptr, L"Empty document"},
      {L"<!-- only a comment -->", nullptr, L"No root element"},
      {L"just text", nullptr, L"No root element"},
      // The root's errors replace an earlier one.
      {L"<a/><b></c></b>", nullptr, L"Root element has sibling"},
      // Malformed tokens.
      {L"<a>1 < 2</a>", nullptr, L"Incorrect tag name character at offset 5"},
      {L"<a><!x></a>", nullptr, L"Incorrect ! tag at offset 3"},
      {L"<a><!-x--></a>", nullptr, L"Incorrect comment tag at offset 3"},
      {L"<a><![X[]]></a>", nullptr, L"Incorrect tag at offset 3"},
      {L"<a><b c=\"x>", nullptr, L"Element tag at offset 3 unterminated"},
      {L"<a></a", nullptr, L"Element end tag at offset 3 unterminated"},
      {L"<a><![CDATA[x</a>", nullptr, L"CDATA Section at offset 3 unterminated"},
      {L"<a><?p </a>", nullptr, L"Processing instruction at offset 3 unterminated"},
      {L"<a><!-- x</a>", nullptr, L"Comment at offset 3 unterminated"},
      {L"<a><!DOCTYPE x [<!ENTITY y \">\"></a>", nullptr, L"Doctype at offset 3 unterminated"},
      // An error before a missing root gives way to the missing root.
      {L"<?xml <a/>", nullptr, L"No root element"},
      {L"<a><!ENTITY x", nullptr, L"tag at offset 3 unterminated"},
      {L"<a>x<", nullptr, L"tag at offset 4 unterminated"},
      // Texts: CDATA kept raw, white-space runs, comments and PIs left out.
      {L"<r><a>x<![CDATA[<y>]]>z</a></r>", L"r(a\"x<y>z\")", L""},
      {L"<r><a> <!--c--> x <?p?> </a></r>", L"r(a\" x \")", L""},
      {L"<r><a>root <b>t</b> more</a></r>", L"r(a(b\"t\"))", L""},
      {L"<r>root text is not kept<b>t</b></r>", L"r(b\"t\")", L""},
      // Attributes: quoted ">" and "/", unquoted slashes, spaces around "=",
      // a repeated name keeps its last value.
      {L"<a b=\"1>2\" c='3/'/>", L"a[b=1>2;c=3/]", L""},
      {L"<r><a href=x/></a></r>", L"r(a[href=x/])", L""},
      {L"<r><a href=x/></r>", nullptr, L"End tag 'r' at offset 14 does not match start tag 'a' at offset 3"},
      {L"<a v = 'x' w/>", L"a[v=x]", L""},
      {L"<a k=\"1\" k=\"2\"/>", L"a[k=2]", L""},
      {L"<a v=\"&lt;&quot;&#x4E2D;&apos;\"/>", L"a[v=<\"中']", L""},
      // References: decimal and hexadecimal; code 0, unknown names, too many
      // digits, no semicolon and codes that are no character stay as written.
      {L"<r><a>&#65;&#x41;&#0;&nbsp;&amp;&gt;</a></r>", L"r(a\"AA&#0;&nbsp;&>\")", L""},
      {L"<r><a>&#x10FFFF;|&#1114111;|&#1114112;|&#12345678;|&#x110000;|&#xD800;|&#65|&#X41;|&#;</a></r>",
       L"r(a\"\U0010FFFF|\U0010FFFF|&#1114112;|&#12345678;|&#x110000;|&#xD800;|&#65|&#X41;|&#;\")", L""},
      // Names: any code above 96 starts one.
      {L"<中><{x}>y</{x}></中>", L"中({x}\"y\")", L""},
  };
  for (const auto& c : cases) {
    XmlDocument document;
    bool parsed = document.parse(c.document);
    EXPECT_EQ(parsed, c.tree != nullptr) << c.document;
    EXPECT_EQ(document.lastError(), c.error) << c.document;
    if (c.tree && parsed) {
      ASSERT_NE(document.getRoot(), nullptr);
      EXPECT_EQ(describe(*document.getRoot(), kShownAttributes), c.tree) << c.document;
    } else {
      EXPECT_EQ(document.getRoot(), nullptr) << c.document;
    }
  }
}

TEST(XmlDocumentTest, ParsingAgainReplacesTheTree) {
  XmlDocument document;
  ASSERT_TRUE(document.parse(L"<a><b/></a>"));
  EXPECT_FALSE(document.parse(L"<a>"));
  EXPECT_EQ(document.getRoot(), nullptr);
  ASSERT_TRUE(document.parse(L"<c k='v'/>"));
  EXPECT_EQ(document.getRoot()->getName(), L"c");
  EXPECT_EQ(document.getRoot()->getAttribute(L"missing"), L"");
  EXPECT_EQ(document.getRoot()->getChild(0), nullptr);
  EXPECT_EQ(document.getRoot()->getChild(-1), nullptr);
}

TEST(XmlParserTest, CursorWalksLevelsByName) {
  XmlParser parser;
  ASSERT_TRUE(parser.load(L"<root><x/><item id='1' id='2' b=\"&amp;\">one</item><x/>"
                          L"<item>two</item><item><sub/></item></root>"));
  EXPECT_EQ(parser.lastError(), L"");
  EXPECT_FALSE(parser.enterElement());  // no current element yet
  ASSERT_TRUE(parser.nextElement(L"root"));
  EXPECT_FALSE(parser.nextElement());  // nothing after the root
  EXPECT_EQ(parser.elementName(), L"root");
  ASSERT_TRUE(parser.enterElement());
  ASSERT_TRUE(parser.nextElement(L"item"));
  EXPECT_EQ(parser.attributeNameAt(0), L"id");
  EXPECT_EQ(parser.attributeNameAt(2), L"b");
  EXPECT_EQ(parser.attributeNameAt(3), L"");
  EXPECT_EQ(parser.attributeValue(L"id"), L"1");  // the first of a repeated name
  EXPECT_EQ(parser.attributeValue(L"b"), L"&");
  EXPECT_EQ(parser.attributeValue(L"ID"), L"");
  EXPECT_EQ(parser.elementText(), L"one");
  ASSERT_TRUE(parser.nextElement(L"item"));
  EXPECT_EQ(parser.elementText(), L"two");
  ASSERT_TRUE(parser.nextElement(L"item"));
  EXPECT_EQ(parser.elementText(), L"");  // it has a child element
  ASSERT_TRUE(parser.enterElement());
  ASSERT_TRUE(parser.nextElement());
  EXPECT_EQ(parser.elementName(), L"sub");
  EXPECT_TRUE(parser.leaveElement());
  EXPECT_EQ(parser.elementName(), L"item");
  EXPECT_FALSE(parser.nextElement(L"item"));
  EXPECT_EQ(parser.elementName(), L"item");  // a failed move leaves the cursor
  EXPECT_TRUE(parser.leaveElement());
  EXPECT_EQ(parser.elementName(), L"root");
  EXPECT_FALSE(parser.leaveElement());  // already at the top level
}

// Far more elements than the first sizing of the index expects (one per 64
// characters), across several 65,536-record segments: every element is
// indexed, in order, and the tree has them all.
TEST(XmlParserTest, IndexGrowsAcrossSegments) {
  constexpr int kChildren = 200000;
  std::wstring text = L"<r>";
  for (int i = 0; i < kChildren; ++i) text += L"<b i='" + std::to_wstring(i) + L"'/>";
  text += L"</r>";
  XmlParser parser;
  ASSERT_TRUE(parser.load(text));
  EXPECT_EQ(parser.recordCount(), static_cast<std::uint32_t>(kChildren + 2));
  EXPECT_GE(parser.indexCapacity(), static_cast<size_t>(kChildren + 2));

  XmlDocument document;
  ASSERT_TRUE(document.parse(text));
  const XmlNode* root = document.getRoot();
  ASSERT_EQ(root->getChildCount(), kChildren);
  for (int i : {0, 1, 65534, 65535, 65536, 131071, 131072, kChildren - 1}) {
    EXPECT_EQ(root->getChild(i)->getAttribute(L"i"), std::to_wstring(i));
  }
}

std::wstring nested(int levels) {
  std::wstring text;
  for (int i = 0; i < levels; ++i) text += L"<a>";
  text += L"x";
  for (int i = 0; i < levels; ++i) text += L"</a>";
  return text;
}

// Runs `work` on a thread with a small stack (256 KiB), where code that
// recursed once per nesting level would overflow.
void runOnSmallStack(std::function<void()> work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// The deepest document a record can hold is read, built and freed without
// recursion; one level more is refused instead of overflowing the level.
TEST(XmlDocumentTest, DeepNestingNeitherOverflowsNorCrashes) {
  std::wstring deepest = nested(65535);
  int depth = 0;
  std::wstring innerText;
  runOnSmallStack([&] {
    XmlDocument document;
    if (!document.parse(deepest)) return;
    const XmlNode* node = document.getRoot();
    for (depth = 1; node->getChildCount() == 1; ++depth) node = node->getChild(0);
    innerText = node->getText();
  });
  EXPECT_EQ(depth, 65535);
  EXPECT_EQ(innerText, L"x");

  XmlDocument document;
  EXPECT_FALSE(document.parse(nested(70000)));
  EXPECT_EQ(document.lastError(), L"Element at offset 196605 nested too deeply");
}

// Lengths that a record cannot hold are refused, not cut.
TEST(XmlDocumentTest, TagsTooLongForTheIndexAreRefused) {
  XmlDocument document;
  EXPECT_FALSE(document.parse(L"<r></r" + std::wstring(1100, L' ') + L">"));
  EXPECT_EQ(document.lastError(), L"Element end tag at offset 3 too long");
  EXPECT_FALSE(document.parse(L"<r><a v='" + std::wstring(4u << 20, L'x') + L"'/></r>"));
  EXPECT_EQ(document.lastError(), L"Element tag at offset 3 too long");
}

}  // namespace
