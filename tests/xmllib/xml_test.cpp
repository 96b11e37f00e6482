#include "xmllib/xml.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "xmltestutil.h"

using xmltest::ReadBytes;
using xmltest::ScratchDir;
using xmltest::TraceRecorder;
using xmltest::WriteBytes;

namespace {

constexpr const char* kEmptyDocumentBytes = "<?xml version=\"1.0\"?>\n";

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// ---------------------------------------------------------------------------
// States of the document object

class CXmlState : public ::testing::Test {
 protected:
  void SetUp() override {
    first = dir.File("first.xml");
    WriteBytes(first, "<first xmlns:q=\"urn:q\"><q:a/><q:a/></first>");
    ASSERT_TRUE(xml.Open(first.c_str()));
    xml.AddNamespace("p", "urn:q");
    trace.Clear();
  }

  // The document opened in SetUp, its path and its namespaces are all there.
  void ExpectFirstStillOpen() {
    EXPECT_EQ(xml.GetFilePath(), first);
    EXPECT_EQ(xml.GetRoot()->GetName(), "first");
    EXPECT_EQ(CXmlNodes(xml.SelectNodes("p:a")).GetCount(), 2);
  }

  ScratchDir dir;
  std::string first;
  CXml xml;
  TraceRecorder trace;
};

TEST_F(CXmlState, OpenOfAMissingFileOrAFolderChangesNothing) {
  for (const std::string& path : {dir.File("missing.xml"), dir.Path().string(), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(xml.Open(path.c_str()));
    ExpectFirstStillOpen();
  }
  EXPECT_EQ(trace.Failures(), 0);
}

TEST_F(CXmlState, OpenOfAFileThatDoesNotParseLeavesAnEmptyDocumentUnderItsPath) {
  const std::string bad = dir.File("bad.xml");
  WriteBytes(bad, "<a><b></a>");
  EXPECT_FALSE(xml.Open(bad.c_str()));
  EXPECT_TRUE(trace.Has("CXml::Open( " + bad + " ) failed:"));
  EXPECT_EQ(xml.GetFilePath(), bad);

  trace.Clear();
  EXPECT_TRUE(xml.GetRoot()->IsNull());
  EXPECT_EQ(trace.Failures(), 0) << "an empty document is no failure";
  EXPECT_TRUE(xml.Save());
  EXPECT_EQ(ReadBytes(bad), kEmptyDocumentBytes);
}

TEST_F(CXmlState, LoadAndCreateLeaveNoPathSoASaveWithoutOneFails) {
  const std::vector<std::function<BOOL()>> makers = {
      [&] { return xml.LoadXml("<svg></svg>"); },
      [&] { return xml.Create("root"); },
  };
  for (const auto& make : makers) {
    ASSERT_TRUE(make());
    EXPECT_EQ(xml.GetFilePath(), "");
    trace.Clear();
    EXPECT_FALSE(xml.Save());
    EXPECT_TRUE(trace.Has("CXml::Save( (null) ) failed:"));
    EXPECT_FALSE(xml.SaveWithFormatted());
    EXPECT_TRUE(trace.Has("CXml::SaveWithFormatted( (null) ) failed:"));
  }
  EXPECT_EQ(ReadBytes(first), "<first xmlns:q=\"urn:q\"><q:a/><q:a/></first>");
}

TEST_F(CXmlState, OnlyASuccessfulNamedSaveReplacesThePath) {
  const std::string nowhere = dir.File("no-such-folder/out.xml");
  EXPECT_FALSE(xml.Save(nowhere.c_str()));
  EXPECT_TRUE(trace.Has("CXml::Save( " + nowhere + " ) failed:"));
  EXPECT_EQ(xml.GetFilePath(), first);

  const std::string second = dir.File("second.xml");
  ASSERT_TRUE(xml.Save(second.c_str()));
  EXPECT_EQ(xml.GetFilePath(), second);
  CXmlNode(xml.GetRoot()).SetAttribute("n", 1);
  ASSERT_TRUE(xml.Save());
  EXPECT_TRUE(Contains(ReadBytes(second), "<first xmlns:q=\"urn:q\" n=\"1\">"));
  EXPECT_EQ(ReadBytes(first), "<first xmlns:q=\"urn:q\"><q:a/><q:a/></first>");
}

TEST_F(CXmlState, ANewOpenReplacesTheDocumentAndForgetsTheNamespaces) {
  const std::string other = dir.File("other.xml");
  WriteBytes(other, "<other xmlns:q=\"urn:q\"><q:a/></other>");
  ASSERT_TRUE(xml.Open(other.c_str()));
  EXPECT_EQ(xml.GetRoot()->GetName(), "other");
  EXPECT_EQ(xml.GetFilePath(), other);
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("p:a")).GetCount(), -1);
  EXPECT_TRUE(trace.Has("CXmlNode::SelectNodes failed:"));
}

TEST(CXmlClosed, EveryOperationFailsSoftly) {
  TraceRecorder trace;
  CXml xml;
  EXPECT_TRUE(xml.GetRoot()->IsNull());
  EXPECT_TRUE(trace.Has("CXml::GetRoot failed:"));
  EXPECT_TRUE(xml.CreateNode("x")->IsNull());
  EXPECT_TRUE(trace.Has("CXml::CreateNode( x, , ) failed:"));
  EXPECT_TRUE(xml.SelectSingleNode("x")->IsNull());
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("x")).GetCount(), -1);
  EXPECT_EQ(xml.Base64Encode(reinterpret_cast<const BYTE*>("a"), 1), "");
  EXPECT_TRUE(trace.Has("CXml::Base64Encode failed:"));
  LONG length = 0;
  EXPECT_FALSE(xml.Base64Decode("YQ==", nullptr, 0, length));
  EXPECT_TRUE(trace.Has("CXml::Base64Decode failed:"));

  trace.Clear();
  EXPECT_FALSE(xml.Save("/tmp/never-written.xml"));
  EXPECT_FALSE(xml.SaveWithFormatted("/tmp/never-written.xml", "UTF-8"));
  EXPECT_EQ(trace.Failures(), 0) << "a save without a document fails without a trace";

  // A namespace added before any document is stored, then cleared by the open.
  xml.AddNamespace("p", "urn:p");
  EXPECT_TRUE(trace.Has("CXml::AddNamespace( p, urn:p) failed:"));
  ASSERT_TRUE(xml.LoadXml("<r xmlns:p=\"urn:p\"><p:a/></r>"));
  trace.Clear();
  EXPECT_TRUE(xml.SelectSingleNode("p:a")->IsNull());
  EXPECT_TRUE(trace.Has("CXmlNode::SelectSingleNode( p:a ) failed:"));
  EXPECT_TRUE(xml.SelectSingleNode("*")->GetName() == "p:a");
}

TEST(CXmlCreate, DeclarationWithTheVersionOnlyThenTheRoot) {
  ScratchDir dir;
  CXml xml;
  ASSERT_TRUE(xml.Create("root"));
  ASSERT_TRUE(xml.Save(dir.File("a.xml").c_str()));
  EXPECT_EQ(ReadBytes(dir.File("a.xml")), "<?xml version=\"1.0\"?>\n<root/>\n");

  ASSERT_TRUE(xml.Create("sheet", "s", "urn:sheet"));
  EXPECT_EQ(xml.GetRoot()->GetOuterXml(), "<s:sheet xmlns:s=\"urn:sheet\"/>");

  TraceRecorder trace;
  EXPECT_FALSE(xml.Create("bad name"));
  EXPECT_TRUE(trace.Has("CXml::Create( bad name, , ) failed:"));
  EXPECT_TRUE(xml.GetRoot()->IsNull());
}

TEST(CXmlCreate, CreateNodeNamesTheElementAndLeavesItOutOfTheTree) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<r/>"));
  CXmlNode bare(xml.CreateNode("item"));
  CXmlNode prefixed(xml.CreateNode("item", "p", "urn:p"));
  EXPECT_EQ(bare.GetName(), "item");
  EXPECT_EQ(prefixed.GetName(), "p:item");
  EXPECT_TRUE(bare.GetParent()->IsNull());
  EXPECT_EQ(xml.GetRoot()->GetOuterXml(), "<r/>");
  CXmlNode root(xml.GetRoot());
  root.AttachChild(prefixed);
  EXPECT_EQ(root.GetOuterXml(), "<r><p:item xmlns:p=\"urn:p\"/></r>");
}

// ---------------------------------------------------------------------------
// Files

TEST(CXmlFiles, NamesWithPercentHashAndSpacesAreUsedAsGiven) {
  for (const std::string name : {"a%41.xml", "hash#1.xml", "with space.xml", "a%41 #b c%20.xml"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const std::string path = dir.File(name);
    CXml xml;
    ASSERT_TRUE(xml.Create("r"));
    ASSERT_TRUE(xml.Save(path.c_str()));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
    CXml back;
    ASSERT_TRUE(back.Open(path.c_str()));
    EXPECT_EQ(back.GetRoot()->GetName(), "r");
    EXPECT_EQ(back.GetFilePath(), path);
  }
}

TEST(CXmlFiles, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  ScratchDir dir;
  const std::string target = dir.File("report.doc");
  WriteBytes(target, "old");
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<a>text</a>"));
  TraceRecorder trace;
  EXPECT_FALSE(xml.SaveWithFormatted(target.c_str(), "NO-SUCH-ENCODING"));
  EXPECT_TRUE(trace.Has("CXml::SaveWithFormatted( " + target + " ) failed:"));
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(xml.GetFilePath(), "");

  // A folder in the target's place is never replaced.
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
  EXPECT_FALSE(xml.Save(dir.File("folder").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "report.doc"}));
}

// Files that cannot be written or read are ordinary failures: the trace
// line and the system's reason, no assertion.
TEST(CXmlFiles, FilesThatCannotBeUsedSayWhyWithoutAnAssertion) {
  ScratchDir dir;
  const std::string file = dir.File("plain.txt");
  WriteBytes(file, "x");
  struct Case {
    const char* name;
    std::string path;
    bool save;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"save under a file", file + "/out.xml", true, "Not a directory"},
      {"open under a file", file + "/in.xml", false, "Not a directory"},
      {"open a missing file", dir.File("missing.xml"), false, "No such file or directory"},
  };
  struct stat st {};
  if (::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode) && ::access("/dev/full", W_OK) == 0)
    cases.push_back({"save to a full device", "/dev/full", true, "No space left on device"});
  for (const Case& c : cases) {
    CXml xml;
    ASSERT_TRUE(xml.LoadXml("<a>text</a>"));
    TraceRecorder trace;
    EXPECT_FALSE(c.save ? xml.Save(c.path.c_str()) : xml.Open(c.path.c_str())) << c.name;
    EXPECT_TRUE(Contains(xml.GetLastError(), c.reason)) << c.name << ": " << xml.GetLastError();
    EXPECT_EQ(trace.Count("assertion failed"), 0) << c.name;
    if (c.save) {
      EXPECT_TRUE(trace.Has("CXml::Save( " + c.path + " ) failed:")) << c.name;
    }
  }
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<a>text</a>"));
  EXPECT_FALSE(xml.Save((file + "/out.xml").c_str()));
  ASSERT_TRUE(xml.Save(dir.File("out.xml").c_str()));
  EXPECT_EQ(xml.GetLastError(), "");
}

// A device in the target's place is written into, never replaced by a file.
TEST(CXmlFiles, ADeviceIsWrittenIntoNotReplaced) {
  struct stat st {};
  if (::stat("/dev/null", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/null";
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<a>text</a>"));
  EXPECT_TRUE(xml.Save("/dev/null")) << xml.GetLastError();
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(CXmlFiles, AWriteThatFailsHalfwayLeavesTheOldFile) {
  ScratchDir dir;
  const std::string target = dir.File("big.xml");
  WriteBytes(target, "old");
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  CXmlNode(xml.GetRoot()).SetValue(std::string(64 * 1024, 'x').c_str());

  // Writes beyond 4 KiB fail with EFBIG (the signal is ignored meanwhile).
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const BOOL saved = xml.Save(target.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.xml"});
  ASSERT_TRUE(xml.Save(target.c_str()));
  EXPECT_GT(ReadBytes(target).size(), 64u * 1024);
}

TEST(CXmlFiles, AReplacedFileKeepsItsPermissionsANewOneGetsTheUmasks) {
  ScratchDir dir;
  const std::string kept = dir.File("kept.xml");
  WriteBytes(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  const mode_t oldMask = umask(022);
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  ASSERT_TRUE(xml.Save(kept.c_str()));
  ASSERT_TRUE(xml.Save(dir.File("new.xml").c_str()));
  umask(oldMask);
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat(dir.File("new.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(CXmlFiles, ExternalEntitiesAreNotReadAndEntityBombsAreRefused) {
  ScratchDir dir;
  WriteBytes(dir.File("secret.txt"), "secret");
  const std::string path = dir.File("ext.xml");
  WriteBytes(path,
             "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\"><!ENTITY i \"inner\">]>"
             "<r><a>&e;</a><b>&i;</b></r>");
  CXml xml;
  ASSERT_TRUE(xml.Open(path.c_str()));
  CXmlNode root(xml.GetRoot());
  EXPECT_EQ(root.GetChild("a")->GetValue(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(root.GetChild("b")->GetValue(static_cast<const char*>(nullptr)), "inner");

  std::string bomb = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><r>&k;</r>";
  TraceRecorder trace;
  EXPECT_FALSE(xml.LoadXml(bomb.c_str()));
  EXPECT_TRUE(trace.Has("CXml::LoadXml failed:"));
}

// ---------------------------------------------------------------------------
// Encodings

// "调色板" in GB2312, in the attribute the colour report looks for.
const std::string kGbTemplate =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
    "<html><body><div tname=\"\xB5\xF7\xC9\xAB\xB0\xE5\"><table/></div></body></html>\n";

TEST(CXmlEncoding, Gb2312TemplateIsReadEditedAndSavedInItsEncoding) {
  ScratchDir dir;
  WriteBytes(dir.File("01.xml"), kGbTemplate);
  CXml xml;
  ASSERT_TRUE(xml.Open(dir.File("01.xml").c_str()));
  CXmlNode body(xml.GetRoot()->GetChild("body", FALSE));
  CXmlNodes sections(body.GetChildren());
  ASSERT_EQ(sections.GetCount(), 1);
  CXmlNode section(sections[0]);
  EXPECT_EQ(section.GetAttribute("tname", nullptr), "调色板");
  CXmlNode row(CXmlNode(section.GetChild("table")).NewChild("tr"));
  // "喆" exists in GBK only; "😀" in neither.
  row.SetValue("数字油画喆😀");

  const std::string out = dir.File("report.doc");
  ASSERT_TRUE(xml.Save(out.c_str()));
  const std::string bytes = ReadBytes(out);
  EXPECT_TRUE(Contains(bytes, "<?xml version=\"1.0\" encoding=\"GB2312\"?>")) << bytes;
  EXPECT_TRUE(Contains(bytes, "tname=\"\xB5\xF7\xC9\xAB\xB0\xE5\""));
  EXPECT_TRUE(Contains(bytes, "<tr>\xCA\xFD\xD7\xD6\xD3\xCD\xBB\xAD\x86\xB4&#128512;</tr>"))
      << bytes;

  CXml back;
  ASSERT_TRUE(back.Open(out.c_str()));
  EXPECT_EQ(back.SelectSingleNode("//tr")->GetValue(""), "数字油画喆😀");
}

TEST(CXmlEncoding, AGbkOnlyCharacterInAGb2312FileDecodes) {
  ScratchDir dir;
  WriteBytes(dir.File("gbk.xml"),
             "<?xml version=\"1.0\" encoding=\"GB2312\"?><a t=\"\x86\xB4\">\x86\xB4</a>");
  CXml xml;
  ASSERT_TRUE(xml.Open(dir.File("gbk.xml").c_str()));
  CXmlNode root(xml.GetRoot());
  EXPECT_EQ(root.GetValue(""), "喆");
  EXPECT_EQ(root.GetAttribute("t", ""), "喆");
}

TEST(CXmlEncoding, Utf8TextRoundTripsRawThroughSaveAndOpen) {
  ScratchDir dir;
  const std::string path = dir.File("u.xml");
  CXml xml;
  ASSERT_TRUE(xml.Create("root"));
  CXmlNode root(xml.GetRoot());
  root.SetAttribute("name", "数字油画");
  root.SetValue("数字油画");
  ASSERT_TRUE(xml.Save(path.c_str()));
  EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\"?>\n<root name=\"数字油画\">数字油画</root>\n");

  CXml back;
  ASSERT_TRUE(back.Open(path.c_str()));
  CXmlNode r(back.GetRoot());
  EXPECT_EQ(r.GetValue(""), "数字油画");
  EXPECT_EQ(r.GetAttribute("name", ""), "数字油画");
}

TEST(CXmlEncoding, LoadedTextKeepsItsDeclaredEncodingForTheSave) {
  ScratchDir dir;
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<?xml version=\"1.0\" encoding=\"GB2312\"?><a>数字油画</a>"));
  EXPECT_EQ(xml.GetRoot()->GetValue(""), "数字油画");
  ASSERT_TRUE(xml.Save(dir.File("gb.xml").c_str()));
  EXPECT_EQ(
      ReadBytes(dir.File("gb.xml")),
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<a>\xCA\xFD\xD7\xD6\xD3\xCD\xBB\xAD</a>\n");

  ASSERT_TRUE(xml.LoadXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg></svg>"));
  ASSERT_TRUE(xml.Save(dir.File("s.svg").c_str()));
  EXPECT_EQ(ReadBytes(dir.File("s.svg")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg/>\n");
}

TEST(CXmlEncoding, MarkupCharactersAreEscapedInTextAndAttributes) {
  ScratchDir dir;
  const std::string value = "A & B <c> \"q\" &amp;";
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  CXmlNode root(xml.GetRoot());
  root.SetAttribute("t", value.c_str());
  CXmlNode(root.NewChild("v")).SetValue(value.c_str());
  ASSERT_TRUE(xml.Save(dir.File("e.xml").c_str()));
  EXPECT_EQ(ReadBytes(dir.File("e.xml")),
            "<?xml version=\"1.0\"?>\n"
            "<r t=\"A &amp; B &lt;c&gt; &quot;q&quot; &amp;amp;\">"
            "<v>A &amp; B &lt;c&gt; \"q\" &amp;amp;</v></r>\n");

  CXml back;
  ASSERT_TRUE(back.Open(dir.File("e.xml").c_str()));
  CXmlNode r(back.GetRoot());
  EXPECT_EQ(r.GetAttribute("t", ""), value);
  EXPECT_EQ(r.GetChild("v")->GetValue(""), value);
}

TEST(CXmlEncoding, IndentedSaveInTheGivenEncoding) {
  ScratchDir dir;
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<a>\n  <b><c/></b>\n  <d t=\"1\">数字</d>\n</a>"));
  ASSERT_TRUE(xml.SaveWithFormatted(dir.File("f.xml").c_str(), "UTF-8"));
  EXPECT_EQ(ReadBytes(dir.File("f.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<a>\n"
            "  <b>\n"
            "    <c/>\n"
            "  </b>\n"
            "  <d t=\"1\">数字</d>\n"
            "</a>\n");
  EXPECT_EQ(xml.GetFilePath(), dir.File("f.xml"));

  ASSERT_TRUE(xml.SaveWithFormatted(nullptr, "GB2312"));
  EXPECT_TRUE(Contains(ReadBytes(dir.File("f.xml")), "encoding=\"GB2312\""));
  EXPECT_TRUE(Contains(ReadBytes(dir.File("f.xml")), "  <d t=\"1\">\xCA\xFD\xD7\xD6</d>\n"));
}

// ---------------------------------------------------------------------------
// Namespaces and XPath

TEST(CXmlXPath, SelectionNamespacesResolvePrefixesInExpressions) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml(
      "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><a:x id=\"1\"/><b:x id=\"2\"/><a:x id=\"3\"/></r>"));
  xml.AddNamespace("q", "urn:b");
  xml.AddNamespace("p", "urn:a");
  CXmlNodes px(xml.SelectNodes("p:x"));
  ASSERT_EQ(px.GetCount(), 2);
  EXPECT_EQ(px[0]->GetAttribute("id", 0), 1);
  EXPECT_EQ(px[1]->GetAttribute("id", 0), 3);
  EXPECT_EQ(xml.SelectSingleNode("q:x")->GetAttribute("id", 0), 2);

  // A prefix given again takes the new name.
  xml.AddNamespace("p", "urn:b");
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("p:x")).GetCount(), 1);
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("q:x")).GetCount(), 1);

  TraceRecorder trace;
  xml.AddNamespace("1bad", "urn:c");
  EXPECT_TRUE(trace.Has("CXml::AddNamespace( 1bad, urn:c) failed:"));
}

TEST(CXmlXPath, DefaultNamespaceElementsNeedAPrefixInExpressions) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/><rect/></svg>"));
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("rect")).GetCount(), 0);
  xml.AddNamespace("s", "http://www.w3.org/2000/svg");
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("s:rect")).GetCount(), 2);
}

TEST(CXmlXPath, ExpressionsThatSelectNoNodesFailTraced) {
  CXml xml;
  ASSERT_TRUE(xml.LoadXml("<r><a/><a/></r>"));
  TraceRecorder trace;
  struct Case {
    const char* expression;
    const char* traceLine;
  };
  for (const Case& c : {Case{"count(a)", "CXmlNode::SelectSingleNode( count(a) ) failed:"},
                        Case{"a[", "CXmlNode::SelectSingleNode( a[ ) failed:"},
                        Case{"undefined:a", "CXmlNode::SelectSingleNode( undefined:a ) failed:"}}) {
    SCOPED_TRACE(c.expression);
    trace.Clear();
    EXPECT_TRUE(xml.SelectSingleNode(c.expression)->IsNull());
    EXPECT_TRUE(trace.Has(c.traceLine));
    trace.Clear();
    EXPECT_EQ(CXmlNodes(xml.SelectNodes(c.expression)).GetCount(), -1);
    EXPECT_TRUE(trace.Has("CXmlNode::SelectNodes failed:"));
  }
  trace.Clear();
  EXPECT_TRUE(xml.SelectSingleNode("b")->IsNull());
  EXPECT_EQ(CXmlNodes(xml.SelectNodes("b")).GetCount(), 0);
  EXPECT_EQ(trace.Failures(), 0) << "no match is no failure";
}

// ---------------------------------------------------------------------------
// Base64

TEST(CXmlBase64, RoundTripsEveryLength) {
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  std::vector<BYTE> bytes;
  for (int n = 0; n < 300; ++n) {
    const std::string text = xml.Base64Encode(bytes.data(), static_cast<DWORD>(bytes.size()));
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    LONG length = -1;
    ASSERT_TRUE(xml.Base64Decode(text.c_str(), nullptr, 0, length));
    ASSERT_EQ(length, static_cast<LONG>(bytes.size()));
    std::vector<BYTE> back(bytes.size() + 1, 0xEE);
    ASSERT_TRUE(xml.Base64Decode(text.c_str(), back.data(), bytes.size(), length));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
    EXPECT_EQ(back.back(), 0xEE) << "nothing past the decoded bytes is written";
    bytes.push_back(static_cast<BYTE>(n * 37 + 11));
  }
}

TEST(CXmlBase64, KnownTextsWhitespaceAndBadInput) {
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  const auto encode = [&](const std::string& s) {
    return xml.Base64Encode(reinterpret_cast<const BYTE*>(s.data()), static_cast<DWORD>(s.size()));
  };
  EXPECT_EQ(encode("Man"), "TWFu");
  EXPECT_EQ(encode("Ma"), "TWE=");
  EXPECT_EQ(encode("M"), "TQ==");
  EXPECT_EQ(encode(std::string("\xFB\xFF", 2)), "+/8=");

  BYTE buffer[8] = {};
  LONG length = 0;
  EXPECT_TRUE(xml.Base64Decode(" TW\r\nFu\tTQ== ", buffer, sizeof buffer, length));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "ManM");

  TraceRecorder trace;
  for (const char* bad : {"TQ=x", "T", "TQ", "TQ==TQ==", "@@@@", "T===", "TWFu="}) {
    SCOPED_TRACE(bad);
    trace.Clear();
    EXPECT_FALSE(xml.Base64Decode(bad, nullptr, 0, length));
    EXPECT_TRUE(trace.Has("CXml::Base64Decode failed:"));
  }
}

TEST(CXmlBase64, ABufferTooSmallIsRefusedUntouched) {
  CXml xml;
  ASSERT_TRUE(xml.Create("r"));
  BYTE buffer[3] = {1, 2, 3};
  LONG length = 0;
  TraceRecorder trace;
  EXPECT_FALSE(xml.Base64Decode("TWFuTQ==", buffer, sizeof buffer, length));
  EXPECT_TRUE(trace.Has("CXml::Base64Decode failed:"));
  EXPECT_EQ(length, 4) << "the length needed is reported";
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
}

}  // namespace
