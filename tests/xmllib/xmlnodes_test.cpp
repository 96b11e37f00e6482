#include "xmllib/xmlnodes.h"

#include <gtest/gtest.h>

#include "xmllib/xml.h"
#include "xmltestutil.h"

using xmltest::TraceRecorder;

namespace {

TEST(CXmlNodes, CountOfAnEmptyObjectIsMinusOneAndOfNoItemsZero) {
  TraceRecorder trace;
  CXmlNodes none;
  EXPECT_EQ(none.GetCount(), -1);
  EXPECT_TRUE(trace.Has("CXmlNodes::GetCount failed:"));
  EXPECT_TRUE(none.GetItem(0)->IsNull());
  EXPECT_TRUE(none["x"]->IsNull());
  EXPECT_EQ(trace.Count("CXmlNodes::GetItem failed:"), 2);

  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<r>text</r>"));
  trace.Clear();
  CXmlNodes empty(xml.GetRoot()->GetChildren());
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(trace.Failures(), 0);
  // The caller's loop runs no round for either.
  for (LONG i = 0; i < none.GetCount(); ++i) ADD_FAILURE();
}

TEST(CXmlNodes, ItemsByPositionInDocumentOrder) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<r><a n=\"0\"/><b n=\"1\"/><a n=\"2\"/></r>"));
  CXmlNodes items(xml.GetRoot()->GetChildren());
  ASSERT_EQ(items.GetCount(), 3);
  for (LONG i = 0; i < items.GetCount(); ++i) EXPECT_EQ(items[i]->GetAttribute("n", -1), i);
  TraceRecorder trace;
  EXPECT_TRUE(items.GetItem(3)->IsNull());
  EXPECT_TRUE(items.GetItem(-1)->IsNull());
  EXPECT_EQ(trace.Count("CXmlNodes::GetItem failed:"), 0)
      << "outside the list is no item, not an error";
}

TEST(CXmlNodes, ItemsByExactQualifiedName) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml(
      "<r xmlns:p=\"urn:p\"><p:cell n=\"0\"/><cell n=\"1\"/><cell n=\"2\"/><Cell n=\"3\"/></r>"));
  CXmlNodes items(xml.GetRoot()->GetChildren());
  EXPECT_EQ(items["cell"]->GetAttribute("n", -1), 1);
  EXPECT_EQ(items["Cell"]->GetAttribute("n", -1), 3);
  EXPECT_EQ(items["p:cell"]->GetAttribute("n", -1), 0);
  EXPECT_TRUE(items["CELL"]->IsNull());
  EXPECT_TRUE(items["p:Cell"]->IsNull());
}

TEST(CXmlNodes, CopiesShareAndItemsOutliveTheList) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<r><a>1</a><a>2</a></r>"));
  CXmlNodePtr kept;
  {
    CXmlNodes items(xml.SelectNodes("a"));
    CXmlNodes copy(items);
    CXmlNodes assigned;
    CXmlNodesPtr back = (assigned = xml.SelectNodes("a"));
    ASSERT_TRUE(back != nullptr);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(assigned.GetCount(), 2);
    items.Release();
    EXPECT_EQ(copy.GetCount(), 2);
    kept = copy[1];
  }
  xml.Close();
  EXPECT_EQ(kept->GetValue(0), 2);
}

}  // namespace
