#include "xmllib/xmlnode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "xmllib/xml.h"
#include "xmltestutil.h"

using xmltest::ScratchDir;
using xmltest::TraceRecorder;

namespace {

// A document loaded from text, its root at hand.
struct Doc {
  explicit Doc(const char* text) {
    EXPECT_TRUE(xml.LoadXml(text)) << text;
    root = xml.GetRoot();
  }
  CXmlNode Select(const char* expression) { return CXmlNode(xml.SelectSingleNode(expression)); }
  CXml xml;
  CXmlNode root;
};

// The node's text as it stands, read without a default.
std::string Text(CXmlNode& node) { return node.GetValue(static_cast<const char*>(nullptr)); }

// ---------------------------------------------------------------------------
// Typed values

TEST(CXmlNodeValues, WrittenTextsInTheCLocale) {
  Doc d("<r/>");
  struct Case {
    std::function<BOOL(CXmlNode&)> set;
    const char* text;
  };
  const Case cases[] = {
      {[](CXmlNode& n) { return n.SetValue(true); }, "1"},
      {[](CXmlNode& n) { return n.SetValue(false); }, "0"},
      {[](CXmlNode& n) { return n.SetValue(-42); }, "-42"},
      {[](CXmlNode& n) { return n.SetValue(std::numeric_limits<int64_t>::min()); },
       "-9223372036854775808"},
      {[](CXmlNode& n) { return n.SetValue(DWORD{4294967295u}); }, "4294967295"},
      {[](CXmlNode& n) { return n.SetValue(1.5f); }, "1.500000"},
      {[](CXmlNode& n) { return n.SetValue(0.1234567f); }, "0.123457"},
      {[](CXmlNode& n) { return n.SetValue(-1234.5); }, "-1.234500e+03"},
      {[](CXmlNode& n) { return n.SetValue(1e-300); }, "1.000000e-300"},
      {[](CXmlNode& n) { return n.SetValue("text"); }, "text"},
      {[](CXmlNode& n) { return n.SetValue(static_cast<const char*>(nullptr)); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(c.set(d.root));
    EXPECT_EQ(Text(d.root), c.text);
  }
  // The attribute setters write the same texts.
  d.root.SetAttribute("f", 2.25f);
  d.root.SetAttribute("e", 2.25);
  d.root.SetAttribute("u", DWORD{7});
  d.root.SetAttribute("b", true);
  d.root.SetAttribute("l", int64_t{-3});
  EXPECT_EQ(d.root.GetAttribute("f", ""), "2.250000");
  EXPECT_EQ(d.root.GetAttribute("e", ""), "2.250000e+00");
  EXPECT_EQ(d.root.GetAttribute("u", ""), "7");
  EXPECT_EQ(d.root.GetAttribute("b", ""), "1");
  EXPECT_EQ(d.root.GetAttribute("l", ""), "-3");
}

TEST(CXmlNodeValues, TextsAreReadLikeTheCConversionsAndClampToTheType) {
  Doc d("<r/>");
  struct Case {
    const char* text;
    int i;
    int64_t i64;
    DWORD u;
    double f;
  };
  constexpr int kIntMax = std::numeric_limits<int>::max();
  constexpr int kIntMin = std::numeric_limits<int>::min();
  constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
  constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"42", 42, 42, 42, 42.0},
      {"  -17xyz", -17, -17, static_cast<DWORD>(-17), -17.0},
      {"\t+5", 5, 5, 5, 5.0},
      {"abc", 0, 0, 0, 0.0},
      {"+-1", 0, 0, 0, 0.0},
      {"1.5e3", 1, 1, 1, 1500.0},
      {"2147483648", kIntMax, 2147483648LL, 2147483648u, 2147483648.0},
      {"-2147483649", kIntMin, -2147483649LL, static_cast<DWORD>(-2147483649LL), -2147483649.0},
      {"4294967296", kIntMax, 4294967296LL, 4294967295u, 4294967296.0},
      {"-4294967296", kIntMin, -4294967296LL, 4294967295u, -4294967296.0},
      {"9223372036854775808", kIntMax, kI64Max, 4294967295u, 9223372036854775808.0},
      {"-99999999999999999999", kIntMin, kI64Min, 4294967295u, -99999999999999999999.0},
      {"1e400", 1, 1, 1, kInf},
      {"-1e400", -1, -1, 4294967295u, -kInf},
      {"1e-400", 1, 1, 1, 0.0},
      {"0.000001e-330", 0, 0, 0, 0.0},
      {"12345678901234567890e300", kIntMax, kI64Max, 4294967295u, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    d.root.SetValue(c.text);
    EXPECT_EQ(d.root.GetValue(-99), c.i);
    EXPECT_EQ(d.root.GetValue(int64_t{-99}), c.i64);
    EXPECT_EQ(d.root.GetValue(DWORD{99}), c.u);
    EXPECT_EQ(d.root.GetValue(-99.0), c.f);
    EXPECT_EQ(d.root.GetValue(-99.0f), static_cast<float>(c.f));
    EXPECT_EQ(Text(d.root), c.text) << "a text that holds a number is never rewritten";
    d.root.SetAttribute("a", c.text);
    EXPECT_EQ(d.root.GetAttribute("a", -99), c.i);
    EXPECT_EQ(d.root.GetAttribute("a", DWORD{99}), c.u);
    EXPECT_EQ(d.root.GetAttribute("a", -99.0), c.f);
  }
  // Past the largest float a text reads as infinity, just below it stays finite.
  d.root.SetValue("3.4028236e38");
  EXPECT_TRUE(std::isinf(d.root.GetValue(0.0f)));
  d.root.SetValue("3.4028234e38");
  EXPECT_EQ(d.root.GetValue(0.0f), std::numeric_limits<float>::max());
}

TEST(CXmlNodeValues, GetValueWritesTheDefaultIntoAnEmptyText) {
  Doc d("<r><empty/><kids><a>x</a></kids><flag>true</flag><f/><nothing/></r>");
  CXmlNode empty(d.root.GetChild("empty"));
  EXPECT_EQ(empty.GetValue(7), 7);
  EXPECT_EQ(Text(empty), "7");
  EXPECT_EQ(empty.GetValue(8), 7) << "the second call reads what the first wrote";

  // Child elements with text are text: nothing is written.
  CXmlNode kids(d.root.GetChild("kids"));
  EXPECT_EQ(kids.GetValue(5), 0);
  EXPECT_EQ(kids.GetOuterXml(), "<kids><a>x</a></kids>");
  ASSERT_TRUE(kids.GetChild("a")->SetValue(""));
  EXPECT_EQ(kids.GetValue(5), 5);
  EXPECT_EQ(kids.GetOuterXml(), "<kids>5</kids>") << "the default replaces all content";

  CXmlNode flag(d.root.GetChild("flag"));
  EXPECT_FALSE(flag.GetValue(false));
  EXPECT_EQ(Text(flag), "0");
  EXPECT_FALSE(flag.GetValue(true)) << "\"0\" now reads as false";

  CXmlNode f(d.root.GetChild("f"));
  EXPECT_EQ(f.GetValue(0.1234567f), 0.123457f);
  EXPECT_EQ(Text(f), "0.123457");

  CXmlNode nothing(d.root.GetChild("nothing"));
  EXPECT_EQ(nothing.GetValue(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(nothing.GetValue("dflt"), "dflt");
  EXPECT_EQ(Text(nothing), "dflt");
}

TEST(CXmlNodeValues, GetAttributeReturnsTheDefaultAndWritesNothing) {
  Doc d("<r one=\"1\" zero=\"0\" word=\"yes\" empty=\"\"/>");
  EXPECT_EQ(d.root.GetAttribute("missing", 12), 12);
  EXPECT_EQ(d.root.GetAttribute("empty", 12), 12);
  EXPECT_EQ(d.root.GetAttribute("missing", 0.1234567f), 0.123457f);
  EXPECT_EQ(d.root.GetAttribute("missing", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(d.root.GetAttribute("missing", "dflt"), "dflt");
  EXPECT_TRUE(d.root.GetAttribute("one", false));
  EXPECT_FALSE(d.root.GetAttribute("zero", true));
  EXPECT_TRUE(d.root.GetAttribute("word", true));
  EXPECT_FALSE(d.root.GetAttribute("word", false));
  EXPECT_EQ(d.root.GetOuterXml(), "<r one=\"1\" zero=\"0\" word=\"yes\" empty=\"\"/>");
}

// ---------------------------------------------------------------------------
// Attributes

TEST(CXmlNodeAttributes, SetReplacesRemoveDeletesTextNodesRefuse) {
  Doc d("<r a=\"1\">text</r>");
  EXPECT_TRUE(d.root.SetAttribute("a", "2"));
  EXPECT_TRUE(d.root.SetAttribute("b", "3", "", ""));
  EXPECT_EQ(d.root.GetOuterXml(), "<r a=\"2\" b=\"3\">text</r>");
  EXPECT_TRUE(d.root.RemoveAttribute("a"));
  EXPECT_TRUE(d.root.RemoveAttribute("missing"));
  EXPECT_EQ(d.root.GetOuterXml(), "<r b=\"3\">text</r>");

  TraceRecorder trace;
  CXmlNode text(d.Select("text()"));
  ASSERT_FALSE(text.IsNull());
  EXPECT_FALSE(text.SetAttribute("a", "1"));
  EXPECT_TRUE(trace.Has("CXmlNode::_SetAttribute failed:"));
  std::string value = "unchanged";
  EXPECT_FALSE(text._GetAttribute("a", value));
  EXPECT_TRUE(trace.Has("CXmlNode::_GetAttribute failed:"));
  EXPECT_FALSE(text.RemoveAttribute("a"));
  EXPECT_TRUE(trace.Has("CXmlNode::RemoveAttribute failed:"));
  trace.Clear();
  EXPECT_FALSE(d.root.SetAttribute("bad name", "1"));
  EXPECT_TRUE(trace.Has("CXmlNode::_SetAttribute failed:"));
}

TEST(CXmlNodeAttributes, PrefixedAttributesByFullName) {
  Doc d("<r xmlns:p=\"urn:p\" p:a=\"1\"/>");
  EXPECT_EQ(d.root.GetAttribute("p:a", ""), "1");
  EXPECT_EQ(d.root.GetAttribute("a", "none"), "none");
  EXPECT_TRUE(d.root.SetAttribute("a", "2", "p", "urn:p"));
  EXPECT_TRUE(d.root.SetAttribute("b", "3", "n", "urn:n"));
  EXPECT_EQ(d.root.GetOuterXml(), "<r xmlns:p=\"urn:p\" xmlns:n=\"urn:n\" p:a=\"2\" n:b=\"3\"/>");
  EXPECT_TRUE(d.root.RemoveAttribute("p:a"));
  EXPECT_EQ(d.root.GetAttribute("p:a", "gone"), "gone");
}

// ---------------------------------------------------------------------------
// Tree

TEST(CXmlNodeTree, GetChildFindsByLocalNameAndCreatesOnce) {
  Doc d("<r xmlns:p=\"urn:p\"><p:body n=\"1\"/><body n=\"2\"/></r>");
  EXPECT_EQ(d.root.GetChild("body")->GetAttribute("n", 0), 1);
  EXPECT_EQ(d.root.GetChild("body")->GetName(), "p:body");

  TraceRecorder trace;
  EXPECT_TRUE(d.root.GetChild("table", FALSE)->IsNull());
  EXPECT_EQ(trace.Failures(), 0);
  EXPECT_EQ(CXmlNodes(d.root.GetChildren()).GetCount(), 2);

  CXmlNode made(d.root.GetChild("table", TRUE));
  made.SetAttribute("id", 9);
  EXPECT_EQ(d.root.GetChild("table", TRUE)->GetAttribute("id", 0), 9);
  EXPECT_EQ(CXmlNodes(d.root.GetChildren()).GetCount(), 3);

  EXPECT_TRUE(d.root.GetChild("it's", TRUE)->IsNull());
  EXPECT_TRUE(trace.Has("CXmlNode::GetChild failed:"));
  EXPECT_EQ(CXmlNodes(d.root.GetChildren()).GetCount(), 3);
}

TEST(CXmlNodeTree, NewChildAlwaysAppends) {
  Doc d("<r><td/></r>");
  CXmlNode a(d.root.NewChild("td"));
  CXmlNode b(d.root.NewChild("td"));
  a.SetValue(1);
  b.SetValue(2);
  EXPECT_EQ(d.root.GetOuterXml(), "<r><td/><td>1</td><td>2</td></r>");
  TraceRecorder trace;
  EXPECT_TRUE(d.root.NewChild("")->IsNull());
  EXPECT_TRUE(CXmlNode(a.NewChild("x")).GetParent()->GetName() == "td");
  CXmlNode text(d.Select("td/text()"));
  EXPECT_TRUE(text.NewChild("x")->IsNull());
  EXPECT_EQ(trace.Count("CXmlNode::NewChild failed:"), 2);
}

TEST(CXmlNodeTree, RemoveEmptiesTheNodeButKeepsIt) {
  Doc d("<r><e a=\"1\">text<b/><!-- note -->more<?pi x?></e></r>");
  CXmlNode e(d.root.GetChild("e"));
  EXPECT_TRUE(e.Remove());
  EXPECT_EQ(d.root.GetOuterXml(), "<r><e a=\"1\"/></r>");
  EXPECT_FALSE(e.HasChildren());
}

TEST(CXmlNodeTree, DetachAndAttachMoveANode) {
  Doc d("<r><from><x>1</x></from><to/></r>");
  CXmlNode x(d.root.GetChild("from")->GetChild("x"));
  CXmlNode to(d.root.GetChild("to"));
  EXPECT_TRUE(&x.Detach() == &x);
  EXPECT_TRUE(x.GetParent()->IsNull());
  EXPECT_EQ(d.root.GetOuterXml(), "<r><from/><to/></r>");
  to.AttachChild(x);
  EXPECT_EQ(d.root.GetOuterXml(), "<r><from/><to><x>1</x></to></r>");

  // Attaching a node that has a parent moves it.
  CXmlNodePtr from = d.root.GetChild("from");
  from->AttachChild(x);
  EXPECT_EQ(d.root.GetOuterXml(), "<r><from><x>1</x></from><to/></r>");

  TraceRecorder trace;
  CXmlNode loose(d.xml.CreateNode("loose"));
  EXPECT_TRUE(&loose.Detach() == &loose);
  EXPECT_TRUE(trace.Has("CXmlNode::Detach failed:"));
  EXPECT_EQ(loose.GetName(), "loose");
}

TEST(CXmlNodeTree, AttachRefusesCyclesOtherDocumentsAndWrongKinds) {
  Doc d("<r><a><b/></a></r>");
  Doc other("<o/>");
  CXmlNode a(d.root.GetChild("a"));
  CXmlNode b(a.GetChild("b"));
  TraceRecorder trace;
  b.AttachChild(a);
  a.AttachChild(a);
  other.root.AttachChild(a);
  CXmlNode document(d.root.GetParent());
  document.AttachChild(b);  // a second top element
  CXmlNodePtr none;
  a.AttachChild(none);
  CXmlNode empty;
  a.AttachChild(empty);
  EXPECT_EQ(trace.Count("CXmlNode::AttachChild failed:"), 6);
  EXPECT_EQ(d.root.GetOuterXml(), "<r><a><b/></a></r>");
  EXPECT_EQ(other.root.GetOuterXml(), "<o/>");
}

TEST(CXmlNodeTree, ParentsNamesAndChildren) {
  Doc d("<r xmlns:p=\"urn:p\" t=\"1\"><p:a/>text<!--c--></r>");
  CXmlNode document(d.root.GetParent());
  EXPECT_EQ(document.GetName(), "#document");
  TraceRecorder trace;
  EXPECT_TRUE(document.GetParent()->IsNull());
  EXPECT_TRUE(d.Select("@t").GetParent()->IsNull()) << "attributes have no parent";
  EXPECT_EQ(trace.Failures(), 0);
  EXPECT_EQ(d.Select("*").GetName(), "p:a");
  EXPECT_EQ(d.Select("text()").GetName(), "#text");
  EXPECT_EQ(d.Select("comment()").GetName(), "#comment");
  EXPECT_EQ(d.Select("@t").GetName(), "t");
  EXPECT_EQ(d.Select("@t").GetOuterXml(), "t=\"1\"");
  EXPECT_TRUE(d.root.HasChildren());
  EXPECT_EQ(CXmlNodes(document.GetChildren()).GetCount(), 1);

  Doc textOnly("<r>only text</r>");
  EXPECT_FALSE(textOnly.root.HasChildren());
  EXPECT_EQ(CXmlNodes(textOnly.root.GetChildren()).GetCount(), 0);
}

TEST(CXmlNodeTree, InnerXmlIsTheContentOrTheWholeShortElement) {
  Doc d("<r><a k=\"v\">x<b>y</b></a><e/></r>");
  EXPECT_EQ(d.root.GetChild("a")->GetInnerXml(), "x<b>y</b>");
  EXPECT_EQ(d.root.GetChild("e")->GetInnerXml(), "<e/>");
  EXPECT_EQ(d.root.GetOuterXml(), "<r><a k=\"v\">x<b>y</b></a><e/></r>");
  EXPECT_EQ(d.root.GetParent()->GetOuterXml(),
            "<?xml version=\"1.0\"?>\n" + d.root.GetOuterXml() + "\n");
}

TEST(CXmlNodeTree, RelativeSelectionsFromANode) {
  Doc d("<r><s><i n=\"1\"/><i n=\"2\"/></s><i n=\"3\"/></r>");
  CXmlNode s(d.root.GetChild("s"));
  CXmlNodes items(s.SelectNodes("i"));
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items[1]->GetAttribute("n", 0), 2);
  EXPECT_EQ(s.SelectSingleNode("../i")->GetAttribute("n", 0), 3);
  EXPECT_EQ(CXmlNodes(s.SelectNodes("//i")).GetCount(), 3);
  EXPECT_EQ(s.SelectSingleNode("i[@n='2']/@n")->GetValue(0), 2);
}

TEST(CXmlNodeTree, AnEmptyNodeFailsSoftlyEverywhere) {
  TraceRecorder trace;
  CXmlNode n;
  EXPECT_TRUE(n.IsNull());
  EXPECT_EQ(n.GetName(), "");
  EXPECT_EQ(n.GetValue(5), 5);
  EXPECT_EQ(n.GetValue("d"), "d");
  EXPECT_TRUE(n.GetValue(true));
  EXPECT_EQ(n.GetAttribute("a", 6), 6);
  EXPECT_TRUE(n.GetChild("x")->IsNull());
  EXPECT_TRUE(n.NewChild("x")->IsNull());
  EXPECT_TRUE(n.GetParent()->IsNull());
  EXPECT_FALSE(n.SetValue(1));
  EXPECT_FALSE(n.SetAttribute("a", 1));
  EXPECT_FALSE(n.RemoveAttribute("a"));
  EXPECT_FALSE(n.HasChildren());
  EXPECT_FALSE(n.Remove());
  EXPECT_TRUE(&n.Detach() == &n);
  EXPECT_EQ(CXmlNodes(n.GetChildren()).GetCount(), -1);
  EXPECT_TRUE(n.SelectSingleNode("x")->IsNull());
  EXPECT_EQ(CXmlNodes(n.SelectNodes("x")).GetCount(), -1);
  EXPECT_EQ(n.GetOuterXml(), "");
  EXPECT_EQ(n.GetInnerXml(), "");
  EXPECT_TRUE(trace.Has("CXmlNode::GetName failed:Invalid pointer"));
  EXPECT_TRUE(trace.Has("CXmlNode::_SetValue failed:"));
  EXPECT_FALSE(trace.Has("CXmlNode::_GetAttribute failed:"));
  EXPECT_FALSE(trace.Has("CXmlNode::GetOuterXml failed:"));
}

TEST(CXmlNodeTree, CopiesAndOwningPointersShareTheNode) {
  Doc d("<r/>");
  CXmlNode copy(d.root);
  copy.SetValue("via copy");
  EXPECT_EQ(Text(d.root), "via copy");
  CXmlNode assigned;
  CXmlNodePtr back = (assigned = d.xml.GetRoot());
  ASSERT_TRUE(back != nullptr);
  EXPECT_EQ(Text(assigned), "via copy");
  assigned.Release();
  EXPECT_TRUE(assigned.IsNull());
  EXPECT_EQ(Text(d.root), "via copy") << "releasing a node leaves the tree alone";
  CXmlNode fromNull{CXmlNodePtr()};
  EXPECT_TRUE(fromNull.IsNull());
}

// ---------------------------------------------------------------------------
// Lifetime: every case below runs under AddressSanitizer.

TEST(CXmlNodeLifetime, AChildHeldAfterItsParentWasEmptied) {
  Doc d("<r><a k=\"v\"><b>deep</b></a>tail</r>");
  CXmlNode a(d.root.GetChild("a"));
  CXmlNode b(a.GetChild("b"));
  CXmlNode tail(d.Select("text()"));
  ASSERT_TRUE(d.root.Remove());
  EXPECT_EQ(a.GetOuterXml(), "<a k=\"v\"><b>deep</b></a>");
  EXPECT_EQ(Text(b), "deep");
  EXPECT_EQ(Text(tail), "tail");
  EXPECT_TRUE(a.GetParent()->IsNull());
  d.root.AttachChild(b);
  d.root.AttachChild(tail);
  EXPECT_EQ(d.root.GetOuterXml(), "<r><b>deep</b>tail</r>");
  EXPECT_EQ(a.GetOuterXml(), "<a k=\"v\"/>");
}

TEST(CXmlNodeLifetime, ContentReplacedUnderHeldNodes) {
  Doc d("<r t=\"1\"><a/>x</r>");
  CXmlNode a(d.root.GetChild("a"));
  CXmlNode x(d.Select("text()"));
  CXmlNode t(d.Select("@t"));
  d.root.SetValue("new");
  d.root.SetAttribute("t", "2");
  EXPECT_EQ(d.root.GetOuterXml(), "<r t=\"2\">new</r>");
  EXPECT_EQ(a.GetName(), "a");
  EXPECT_TRUE(a.GetParent()->IsNull());
  EXPECT_EQ(Text(x), "x");
  EXPECT_EQ(Text(t), "2");
  EXPECT_TRUE(d.root.RemoveAttribute("t"));
  EXPECT_EQ(Text(t), "2") << "a removed attribute stays readable";
  t.SetValue("3");
  EXPECT_EQ(t.GetOuterXml(), "t=\"3\"");
  EXPECT_EQ(d.root.GetOuterXml(), "<r>new</r>");
}

TEST(CXmlNodeLifetime, AdjacentTextNodesAreNeverMerged) {
  Doc d("<r>x<b/>y</r>");
  CXmlNodes texts(d.root.SelectNodes("text()"));
  ASSERT_EQ(texts.GetCount(), 2);
  CXmlNode x(texts[0]);
  CXmlNode y(texts[1]);
  d.root.GetChild("b")->Detach();
  d.root.AttachChild(x);  // now right after y
  EXPECT_EQ(d.root.GetOuterXml(), "<r>yx</r>");
  EXPECT_EQ(Text(x), "x");
  EXPECT_EQ(Text(y), "y");
  CXmlNode loose(d.xml.CreateNode("l"));
  loose.AttachChild(y);
  loose.AttachChild(x);
  EXPECT_EQ(loose.GetOuterXml(), "<l>yx</l>");
  x.SetValue("X");
  EXPECT_EQ(loose.GetOuterXml(), "<l>yX</l>");
  EXPECT_EQ(d.root.GetOuterXml(), "<r/>");
}

TEST(CXmlNodeLifetime, NodesAndListsOutliveTheDocumentObject) {
  CXmlNode root;
  CXmlNode loose;
  CXmlNodesPtr list;
  {
    CXml xml;
    ASSERT_TRUE(xml.LoadXml("<r><a>1</a><a>2</a></r>"));
    root = xml.GetRoot();
    loose = xml.CreateNode("loose");
    list = root.GetChildren();
    ASSERT_TRUE(xml.LoadXml("<other/>")) << "a second load drops the first document";
    xml.Close();
  }
  CXmlNodes items(std::move(list));
  ASSERT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items[1]->GetValue(0), 2);
  root.AttachChild(loose);
  loose.SetValue("still here");
  EXPECT_EQ(root.GetOuterXml(), "<r><a>1</a><a>2</a><loose>still here</loose></r>");
  CXmlNode document(root.GetParent());
  root.Release();
  items.Release();
  EXPECT_EQ(document.GetName(), "#document");
  EXPECT_EQ(CXmlNodes(document.SelectNodes("//a")).GetCount(), 2);
}

TEST(CXmlNodeLifetime, ADetachedNamespacedNodeDeclaresItsPrefix) {
  Doc d("<r xmlns:p=\"urn:p\"><p:x><p:y/></p:x></r>");
  d.xml.AddNamespace("p", "urn:p");
  CXmlNode x(d.Select("p:x"));
  x.Detach();
  EXPECT_EQ(x.GetOuterXml(), "<p:x xmlns:p=\"urn:p\"><p:y/></p:x>");
  CXmlNode holder(d.xml.CreateNode("holder"));
  holder.AttachChild(x);
  d.root.AttachChild(holder);
  ScratchDir dir;
  ASSERT_TRUE(d.xml.Save(dir.File("ns.xml").c_str()));
  CXml back;
  ASSERT_TRUE(back.Open(dir.File("ns.xml").c_str()));
  back.AddNamespace("q", "urn:p");
  EXPECT_EQ(CXmlNodes(back.SelectNodes("holder/q:x/q:y")).GetCount(), 1);
}

}  // namespace
