#include "text/xml_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ToText writes this fixed declaration whatever the loaded data declared, even when it declared
// nothing.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
constexpr char kTitleUtf8[] = "连衣裙";
constexpr char kTitleGbk[] = "\xC1\xAC\xD2\xC2\xC8\xB9";

// The node at `index`, or a record named "<none>" when the index names no live node.
XmlNode NodeOf(const XmlDocument& doc, int index) {
  XmlNode node;
  // GetNode leaves the record alone when it fails, so this name survives and marks a dead index.
  node.name = "<none>";
  doc.GetNode(index, node);
  return node;
}

XmlDocument Loaded(std::string_view xml) {
  XmlDocument doc;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a document. After a failed load the caller goes on with an empty one.
  EXPECT_TRUE(doc.Load(xml)) << xml;
  return doc;
}

TEST(XmlDocumentTest, NodesAreNumberedInTheOrderTheirElementsEnd) {
  XmlDocument doc =
      Loaded("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a><b>x</b><c t=\"1\"><d/></c></a>");
  // b ends first and gets 1, then d gets 2, c gets 3 and a gets 4.
  ASSERT_EQ(doc.NodeCount(), 4);
  EXPECT_EQ(doc.root(), 4);

  XmlNode b = NodeOf(doc, 1);
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(b.value, "x");
  EXPECT_EQ(b.parent, 4);
  EXPECT_EQ(b.index, 1);

  XmlNode d = NodeOf(doc, 2);
  EXPECT_EQ(d.name, "d");
  EXPECT_EQ(d.parent, 3);

  XmlNode c = NodeOf(doc, 3);
  EXPECT_EQ(c.name, "c");
  EXPECT_THAT(c.children, ElementsAre(2));
  EXPECT_THAT(c.attributes, ElementsAre(XmlAttribute{"t", "1"}));

  // Index 0 is looked up as the root, but the record handed out carries its real index, 4.
  XmlNode a = NodeOf(doc, 0);
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.index, 4);
  EXPECT_EQ(a.parent, 0);
  EXPECT_THAT(a.children, ElementsAre(1, 3));
}

TEST(XmlDocumentTest, RootIsTheLastElementToEndAndDroppedElementsAreTold) {
  struct Case {
    const char* xml;
    int node_count;
    const char* root_name;
    bool left_open;
  };
  const Case cases[] = {
      {"<a><b>1</b></a><c/>", 3, "c", false},
      {"<a><b></b>", 1, "b", true},  // a never ends and is dropped
      {"<a><b>1</b></a><!-- top011 -->\r\n", 2, "a", false},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<?pi x?><!-- c --><a/>", 1, "a", false},
      {"<a><b>1</b></a><c>cut", 2, "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = Loaded(c.xml);
    EXPECT_EQ(doc.NodeCount(), c.node_count);
    EXPECT_EQ(doc.root(), c.node_count);
    EXPECT_EQ(doc.GetName(0), c.root_name);
    EXPECT_EQ(doc.left_open(), c.left_open);
  }
  // A later load, and a failed one, start afresh.
  XmlDocument doc = Loaded("<a>");
  EXPECT_TRUE(doc.left_open());
  EXPECT_FALSE(doc.Load("<a></b>"));
  EXPECT_FALSE(doc.left_open());
}

TEST(XmlDocumentTest, TopLevelElementsHaveNoParent) {
  // b is 1, a is 2 and c is 3. Only c is the root, yet a has no parent either.
  XmlDocument doc = Loaded("<a><b>1</b></a><c/>");
  EXPECT_EQ(NodeOf(doc, 2).parent, 0);
  EXPECT_EQ(NodeOf(doc, 3).parent, 0);
  EXPECT_EQ(NodeOf(doc, 1).parent, 2);
}

// Data without elements is a success, not a failure: the root index is 0 and looking up node 0
// then gives null.
TEST(XmlDocumentTest, DataWithoutElementsLoadsAsAnEmptyDocument) {
  for (const char* xml : {"", "  \r\n", "<?xml version=\"1.0\"?><!-- nothing -->"}) {
    SCOPED_TRACE(xml);
    XmlDocument doc = Loaded(xml);
    EXPECT_EQ(doc.NodeCount(), 0);
    EXPECT_EQ(doc.root(), 0);
    EXPECT_EQ(doc.ToText(), "");
    EXPECT_EQ(doc.NodeAt(0), nullptr);
  }
}

TEST(XmlDocumentTest, ElementValueIsTheTextDirectlyAfterTheStartTag) {
  struct Case {
    const char* xml;
    const char* root_value;
  };
  // A CDATA section wins over the plain text around it, and the first section wins over later
  // ones. Blank text counts as no value, while " x " keeps its blanks, and entities such as &lt;
  // are not decoded.
  const Case cases[] = {
      {"<a>\r\n  <b/>\r\n</a>", ""},
      {"<a> x </a>", " x "},
      {"<a>&lt;b&gt;</a>", "&lt;b&gt;"},
      {"<a>x<b/>y</a>", "x"},
      {"<a><![CDATA[1<2]]></a>", "1<2"},
      {"<a>pre<![CDATA[in]]>post</a>", "in"},
      {"<a><![CDATA[x]]><![CDATA[y]]></a>", "x"},
      {"<a><![CDATA[<![CDATA[x]]></a>", "<![CDATA[x"},
      {"<a><![CDATA[ ]]></a>", ""},
      {"<a><![CDATA[1 2</a>", ""},  // no "]]>": the section stays and reads as a comment
      {"<a>v</a><![CDATA[never ends", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = Loaded(c.xml);
    ASSERT_NE(doc.NodeAt(0), nullptr);
    EXPECT_EQ(doc.NodeAt(0)->value, c.root_value);
  }
}

TEST(XmlDocumentTest, EmptyElementHasNoValueAndIsNumberedFirst) {
  XmlDocument doc = Loaded("<a>\r\n  <b/>\r\n</a>");
  EXPECT_EQ(NodeOf(doc, 1).name, "b");
  EXPECT_EQ(NodeOf(doc, 1).value, "");
  EXPECT_EQ(doc.NodeCount(), 2);
}

TEST(XmlDocumentTest, AttributesAreReadWithQuotesRemoved) {
  struct Case {
    const char* xml;
    std::vector<XmlAttribute> attributes;
  };
  // Quotes are dropped wherever they stand, so x"y"z becomes xyz. Repeated names are kept in
  // order, and a missing value after = is an empty one.
  const Case cases[] = {
      {"<a t=\"1\" u = \"2\"/>", {{"t", "1"}, {"u", "2"}}},
      {"<a t=1></a>", {{"t", "1"}}},
      {"<a t=\"x y\" u=x\"y\"z/>", {{"t", "x y"}, {"u", "xyz"}}},
      {"<a t\t=\r\n\"1\"  u=\"2\" />", {{"t", "1"}, {"u", "2"}}},
      {"<a t=\"1\" t=\"2\"></a>", {{"t", "1"}, {"t", "2"}}},
      {"<a t=\"&amp;\" u=/>", {{"t", "&amp;"}, {"u", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = Loaded(c.xml);
    EXPECT_EQ(doc.GetName(0), "a");
    EXPECT_EQ(NodeOf(doc, 0).attributes, c.attributes);
  }
}

TEST(XmlDocumentTest, SpacesBeforeEqualsDoNotSlowTheTagDown) {
  // A scan that went over the blanks again from each of them would take about 500 billion steps,
  // so slow code shows up as a test that hardly ends.
  const std::string xml = "<a t" + std::string(1'000'000, ' ') + "=\t\"1\" u=\"2\"/>";
  XmlDocument doc = Loaded(xml);
  EXPECT_EQ(NodeOf(doc, 0).attributes, (std::vector<XmlAttribute>{{"t", "1"}, {"u", "2"}}));
}

TEST(XmlDocumentTest, MalformedDataFailsAndLeavesTheDocumentEmpty) {
  struct Case {
    const char* why;
    const char* xml;
  };
  const Case cases[] = {
      {"attribute without =", "<a t>x</a>"},
      {"text after a child", "<a>x<b>z</b>y</a>"},
      {"closing tag with another name", "<a></b>"},
      {"closing an inner element's parent", "<a><b></a>"},
      {"closing tag with no element open", "</a>"},
      {"closing the document element", "</文件>"},
      {"tag without >", "<a"},
      {"closing and empty at once", "<a></a/>"},
      {"tab between name and attribute", "<a\tt=\"1\"></a>"},
      {"raw > in element text", "<a>1 > 0</a>"},
      {"text before the first tag", "text<a/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The document starts out filled, so the checks below show that a failed Load drops the old
    // nodes instead of keeping them.
    XmlDocument doc = Loaded("<r><old/></r>");
    EXPECT_FALSE(doc.Load(c.xml));
    EXPECT_EQ(doc.NodeCount(), 0);
    EXPECT_EQ(doc.root(), 0);
    EXPECT_EQ(doc.GetName(0), "");
    EXPECT_EQ(doc.ToText(), "");
  }
}

TEST(XmlDocumentTest, QuoteAwareLoadKeepsLessThanInsideAttributeValues) {
  const char xml[] = "<a t=\"x<y\">v</a>";
  XmlDocument doc;
  // Without the third argument, the < inside the quotes is taken as the start of a tag and the
  // load fails.
  EXPECT_FALSE(doc.Load(xml));
  ASSERT_TRUE(doc.Load(xml, false, true));
  EXPECT_EQ(NodeOf(doc, 0).attributes, (std::vector<XmlAttribute>{{"t", "x<y"}}));
  EXPECT_EQ(NodeOf(doc, 0).value, "v");
}

TEST(XmlDocumentTest, ConvertEncodingFollowsTheDeclaration) {
  struct Case {
    const char* why;
    std::string declaration;
    std::string title_bytes;
    bool convert_any;
    bool converted;
  };
  const std::string utf8 = kTitleUtf8;
  const std::string gbk = kTitleGbk;
  const Case cases[] = {
      {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>", utf8, false, true},
      {"utf-8 in single quotes", "<?xml version='1.0' encoding='utf-8'?>", utf8, false, true},
      {"spaces around =", "<?xml version = '1.0' encoding = 'UTF-8' ?>", utf8, false, true},
      {"standalone after the name", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>",
       utf8, false, true},
      {"upper case", "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>", utf8, false, true},
      {"space before ?>", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>", utf8, false, true},
      {"gb2312", "<?xml version=\"1.0\" encoding=\"gb2312\"?>", gbk, false, false},
      {"gb2312 in single quotes", "<?xml version='1.0' encoding='gb2312'?>", gbk, false, false},
      {"gb2312 with convert-any", "<?xml version=\"1.0\" encoding=\"gb2312\"?>", gbk, true, false},
      {"gb2312 in single quotes with convert-any", "<?xml version='1.0' encoding='gb2312'?>", gbk,
       true, false},
      {"gbk", "<?xml version=\"1.0\" encoding=\"GBK\"?>", gbk, false, false},
      {"undeclared GBK", "", gbk, false, false},
      {"undeclared UTF-8", "", utf8, false, false},
      {"undeclared with convert-any", "", utf8, true, true},
      {"other name with convert-any", "<?xml version=\"1.0\" encoding=\"big5\"?>", utf8, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string data = c.declaration + "<t>" + c.title_bytes + "</t>";
    EXPECT_EQ(XmlDocument::ConvertEncoding(data, c.convert_any), c.converted);
    EXPECT_EQ(data, c.declaration + "<t>" + utf8 + "</t>");
  }
}

TEST(XmlDocumentTest, UndeclaredUtf8StaysUtf8EvenWhenItsTextSaysEncoding) {
  const std::string utf8 = kTitleUtf8;
  // The word "encoding" in the text must not pass for a declaration; decoding this title as GBK
  // would garble it.
  std::string data = "<a><desc>Content encoding " + utf8 + "</desc></a>";
  EXPECT_FALSE(XmlDocument::ConvertEncoding(data, false));
  EXPECT_EQ(data, "<a><desc>Content encoding " + utf8 + "</desc></a>");
  // A document that declares GBK is still decoded as declared.
  std::string declared =
      "<?xml version=\"1.0\" encoding=\"gbk\"?><t>" + std::string(kTitleGbk) + "</t>";
  XmlDocument::ConvertEncoding(declared, false);
  EXPECT_EQ(declared, "<?xml version=\"1.0\" encoding=\"gbk\"?><t>" + utf8 + "</t>");
}

TEST(XmlDocumentTest, ByteOrderMarkBeforeAUtf8AnswerIsDropped) {
  for (const std::string declaration : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", ""}) {
    SCOPED_TRACE(declaration);
    XmlDocument doc;
    // Text before the first tag makes Load fail, so the three bytes of the mark have to be gone
    // before the tags are read.
    ASSERT_TRUE(doc.Load("\xEF\xBB\xBF" + declaration + "<a>" + kTitleUtf8 + "</a>"));
    EXPECT_EQ(doc.GetName(0), "a");
    XmlNode node;
    ASSERT_TRUE(doc.GetNode(0, node));
    EXPECT_EQ(node.value, kTitleUtf8);
  }
}

TEST(XmlDocumentTest, ConvertedUtf8IsSanitisedAndEndsAtAZeroByte) {
  std::string data = "<?xml encoding=\"utf-8\"?><t>\xFF</t>";
  // The zero byte is added by itself because a literal passed as a C string would end there. The
  // result stops before it, so <u/> is lost, and the FF byte becomes U+FFFD.
  data += '\0';
  data += "<u/>";
  EXPECT_TRUE(XmlDocument::ConvertEncoding(data, false));
  EXPECT_EQ(data, "<?xml encoding=\"utf-8\"?><t>\xEF\xBF\xBD</t>");
}

TEST(XmlDocumentTest, LoadedTextIsUtf8WhateverTheDocumentEncoding) {
  const std::string documents[] = {
      std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><t>") + kTitleUtf8 + "</t>",
      std::string("<?xml version='1.0' encoding='utf-8'?><t>") + kTitleUtf8 + "</t>",
      std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?><t>") + kTitleGbk + "</t>",
      std::string("<t>") + kTitleGbk + "</t>",
  };
  for (const std::string& xml : documents) {
    SCOPED_TRACE(xml);
    EXPECT_EQ(Loaded(xml).NodeAt(0)->value, kTitleUtf8);
  }
}

TEST(XmlDocumentTest, ExtractCDataLeavesNumberedPlaceholdersThatRestoreCDataReads) {
  XmlDocument doc;
  std::string data = "@AAAAA x<![CDATA[a<b]]>y<![CDATA[]]>z<![CDATA[open";
  EXPECT_EQ(doc.ExtractCData(data), 2);

  std::smatch match;
  // A placeholder is the marker, a comma, the section's number from 1 and a dot. The
  // back-reference demands the same marker in both places, and the section that is not closed
  // stays in the text uncounted.
  ASSERT_TRUE(std::regex_match(data, match,
                               std::regex(R"(@AAAAA x(@[A-Z]{5}),1\.y\1,2\.z<!\[CDATA\[open)")))
      << data;
  const std::string marker = match[1];

  EXPECT_EQ(doc.RestoreCData(marker + ",1."), "a<b");
  // The stored section replaces the whole string, so "pre" and "post" are gone from the result.
  EXPECT_EQ(doc.RestoreCData("pre " + marker + ",1. post"), "a<b");
  EXPECT_EQ(doc.RestoreCData(marker + ",2."), "");
  // An unknown number, a missing dot or another marker is not a placeholder, and the text comes
  // back as it was.
  const std::vector<std::string> unchanged = {marker + ",3.", marker + ",0.", marker + ",1",
                                              "@AAAAA,1.", "plain"};
  for (const std::string& kept : unchanged) {
    EXPECT_EQ(doc.RestoreCData(kept), kept);
  }
}

TEST(XmlDocumentTest, MarkerAvoidsEveryWordOfTheData) {
  EXPECT_TRUE(std::regex_match(XmlDocument::MakeMarker("abc"), std::regex("@[A-Z]{5}")));

  std::string half;
  for (char c = 'A'; c <= 'M'; ++c) half += std::string("@") + c + " ";
  // With one letter to choose, A to M are taken and N to Z remain. A picker that drew evenly from
  // all 26 without looking would pass 50 rounds with a chance of 1 in 2^50.
  for (int i = 0; i < 50; ++i) {
    const std::string marker = XmlDocument::MakeMarker(half, 1);
    ASSERT_EQ(marker.size(), 2u);
    EXPECT_GT(marker[1], 'M') << marker;
  }

  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += std::string("@") + c;
  // With every letter in use there is no marker to give, and the result is empty.
  EXPECT_EQ(XmlDocument::MakeMarker(all, 1), "");
}

TEST(XmlDocumentTest, ToTextWritesTheDeclarationAndTheTreeWithoutEscaping) {
  struct Case {
    const char* xml;
    const char* text;  // after the declaration
  };
  // A value with a < in it is written as CDATA, while &amp; goes out as it was read. Single quotes
  // are not removed on loading, so they appear inside the double ones. Only the root's tree is
  // written, which leaves out the top-level a of the last case.
  const Case cases[] = {
      {"<a><![CDATA[1<2]]></a>", "<a><![CDATA[1<2]]></a>"},
      {"<r x='1'>\r\n <b t=\"a b\">v&amp;</b>\r\n <c/>\r\n</r>",
       "<r x=\"'1'\"><b t=\"a b\">v&amp;</b><c></c></r>"},
      {"<a>x<b/>y</a><c/>", "<c></c>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(Loaded(c.xml).ToText(), std::string(kDeclaration) + c.text);
  }
}

TEST(XmlDocumentTest, SerializeOfANodeAppendsItsSubtreeOnly) {
  XmlDocument doc = Loaded("<r><b t=\"1\"><c>v</c></b><d/></r>");
  std::string text = "pre:";
  // c is 1, b is 2, d is 3 and r is 4. A node's subtree is appended without a declaration.
  doc.Serialize(2, text);
  EXPECT_EQ(text, "pre:<b t=\"1\"><c>v</c></b>");
  doc.Serialize(99, text);
  EXPECT_EQ(text, "pre:<b t=\"1\"><c>v</c></b>");
  // Index 0 writes the whole document with its declaration and replaces the text: the "pre:" from
  // before is gone.
  doc.Serialize(0, text);
  EXPECT_EQ(text, std::string(kDeclaration) + "<r><b t=\"1\"><c>v</c></b><d></d></r>");
}

TEST(XmlDocumentTest, RootWithoutNameSerializesToNothing) {
  XmlDocument doc;
  EXPECT_EQ(doc.AddNode(), 1);
  EXPECT_EQ(doc.AddNode(0), 2);
  EXPECT_EQ(doc.ToText(), "");
}

TEST(XmlDocumentTest, CheckNodeTellsRootOtherAndInvalid) {
  XmlDocument doc = Loaded("<r><a/><b/></r>");
  doc.DeleteNode(1);
  struct Case {
    int index;
    int expected;
  };
  for (const Case& c :
       {Case{-1, -1}, Case{0, -1}, Case{1, -1}, Case{2, 1}, Case{3, 0}, Case{4, -1}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(doc.CheckNode(c.index), c.expected);
  }
}

TEST(XmlDocumentTest, GetNodeHandsOutACopy) {
  XmlDocument doc = Loaded("<r><a>x</a></r>");
  XmlNode copy;
  ASSERT_TRUE(doc.GetNode(1, copy));
  copy.value = "changed";
  copy.children.push_back(7);
  EXPECT_EQ(NodeOf(doc, 1).value, "x");
  EXPECT_THAT(NodeOf(doc, 1).children, IsEmpty());

  XmlNode untouched;
  untouched.name = "kept";
  EXPECT_FALSE(doc.GetNode(5, untouched));
  EXPECT_EQ(untouched.name, "kept");
}

TEST(XmlDocumentTest, AddNodeWithParentZeroAddsAChildOfTheRoot) {
  XmlDocument doc = Loaded("<r><a/><b/><c/><d/></r>");
  ASSERT_EQ(doc.root(), 5);
  EXPECT_EQ(doc.AddNode(0), 6);
  EXPECT_EQ(NodeOf(doc, 6).parent, 5);
  EXPECT_EQ(NodeOf(doc, 6).name, "");
  EXPECT_THAT(NodeOf(doc, 5).children, ElementsAre(1, 2, 3, 4, 6));
  EXPECT_EQ(doc.CheckNode(6), 1);

  // An unknown parent gives -1 and adds no node, so the count stays at 6.
  EXPECT_EQ(doc.AddNode(42), -1);
  EXPECT_EQ(doc.NodeCount(), 6);
}

TEST(XmlDocumentTest, AddNodeWithoutParentStartsAFreshDocument) {
  XmlDocument doc = Loaded("<r><a/><b/></r>");
  // Leaving out the parent is not the same as passing 0: it discards the tree and makes node 1 the
  // new root.
  EXPECT_EQ(doc.AddNode(), 1);
  EXPECT_EQ(doc.NodeCount(), 1);
  EXPECT_EQ(doc.root(), 1);
  EXPECT_EQ(NodeOf(doc, 1), (XmlNode{"", "", {}, {}, 0, 1}));
}

TEST(XmlDocumentTest, DeleteNodeReleasesTheSubtreeAndAddNodeReusesTheOldestSlot) {
  // b=1, c=2, a=3, d=4, r=5
  XmlDocument doc = Loaded("<r><a t=\"1\">v<b/><c/></a><d/></r>");
  EXPECT_EQ(doc.DeleteNode(3), 2);
  for (int released : {3, 1, 2}) EXPECT_EQ(doc.CheckNode(released), -1) << released;
  // The count covers released slots too, so it stays at 5 with only d and r alive.
  EXPECT_EQ(doc.NodeCount(), 5);
  EXPECT_THAT(NodeOf(doc, 5).children, ElementsAre(4));
  EXPECT_EQ(doc.DeleteNode(3), -1);

  // Slots come back in the order they were released, the node before its children: 3, 1, 2. Once
  // they are used up, the next node gets a new index, 6. A reused slot starts blank, without the
  // old name, value or attributes.
  EXPECT_EQ(doc.AddNode(4), 3);
  EXPECT_EQ(NodeOf(doc, 3), (XmlNode{"", "", {}, {}, 4, 3}));
  EXPECT_EQ(doc.AddNode(0), 1);
  EXPECT_EQ(doc.AddNode(0), 2);
  EXPECT_EQ(doc.AddNode(0), 6);
  EXPECT_THAT(NodeOf(doc, 5).children, ElementsAre(4, 1, 2, 6));
  EXPECT_EQ(doc.NodeCount(), 6);
}

TEST(XmlDocumentTest, DeleteNodeNeverDeletesTheRoot) {
  XmlDocument doc = Loaded("<r><a/></r>");
  // Refusing the root gives 0, whether it is named by its index or by 0; an index without a node
  // gives -1.
  EXPECT_EQ(doc.DeleteNode(2), 0);
  EXPECT_EQ(doc.DeleteNode(0), 0);
  EXPECT_EQ(doc.DeleteNode(-3), -1);
  EXPECT_EQ(doc.DeleteNode(9), -1);
  EXPECT_EQ(doc.CheckNode(2), 0);
  EXPECT_EQ(doc.CheckNode(1), 1);
}

TEST(XmlDocumentTest, SetNodeReplacesOnlyTheGivenParts) {
  XmlDocument doc = Loaded("<r><a t=\"1\">x</a></r>");
  EXPECT_TRUE(doc.SetNode(1, "b"));
  EXPECT_EQ(NodeOf(doc, 1), (XmlNode{"b", "x", {{"t", "1"}}, {}, 2, 1}));
  // Parts passed as nullopt keep what they had; a given attribute list replaces the old one as a
  // whole.
  EXPECT_TRUE(doc.SetNode(1, std::nullopt, "y", std::vector<XmlAttribute>{{"u", "2"}}));
  EXPECT_EQ(NodeOf(doc, 1), (XmlNode{"b", "y", {{"u", "2"}}, {}, 2, 1}));
  EXPECT_TRUE(doc.SetNode(0, "root"));
  EXPECT_EQ(doc.GetName(2), "root");
  EXPECT_FALSE(doc.SetNode(3, "none"));
  EXPECT_EQ(doc.NodeCount(), 2);
}

TEST(XmlDocumentTest, SetNodeMovesANodeAmongItsSiblings) {
  struct Case {
    int node;
    int move;
    std::vector<int> order;
  };
  // The node changes places with the sibling `move` steps away and the others stay: moving 2 by 2
  // turns 1 2 3 4 into 1 4 3 2. A step past either end changes nothing, but SetNode still returns
  // true.
  const Case cases[] = {
      {2, 2, {1, 4, 3, 2}},  {2, -1, {2, 1, 3, 4}}, {4, -3, {4, 2, 3, 1}}, {2, 3, {1, 2, 3, 4}},
      {2, -2, {1, 2, 3, 4}}, {2, 0, {1, 2, 3, 4}},  {5, 1, {1, 2, 3, 4}},  // the root has no place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node << " by " << c.move);
    XmlDocument doc = Loaded("<r><a/><b/><c/><d/></r>");
    EXPECT_TRUE(doc.SetNode(c.node, std::nullopt, std::nullopt, std::nullopt, c.move));
    EXPECT_EQ(NodeOf(doc, 5).children, c.order);
  }
}

TEST(XmlDocumentTest, EditAttributesAppliesEachOperation) {
  using List = std::vector<XmlAttribute>;
  struct Case {
    const char* operation;
    List before;
    const char* text;
    List after;
    const char* text_after;
  };
  // Quotes stay in values parsed here, unlike on loading. A word without =, such as d, is dropped,
  // and - and % act on both attributes named a. The text is emptied except by >, which writes the
  // list with a blank before each attribute.
  const Case cases[] = {
      {"+", {{"a", "1"}}, "b=\"2\" c = 3 d", {{"a", "1"}, {"b", "\"2\""}, {"c", "3"}}, ""},
      {"-", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a=x", {{"b", "2"}}, ""},
      {"%", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a=9", {{"a", "9"}, {"b", "2"}, {"a", "9"}}, ""},
      {"<", {{"a", "1"}}, "x=\"1 2\" y=3\r\n", {{"x", "\"1 2\""}, {"y", "3"}}, ""},
      {">",
       {{"a", "1"}, {"b", "x y"}},
       "ignored=1",
       {{"a", "1"}, {"b", "x y"}},
       " a=\"1\" b=\"x y\""},
      {"?", {{"a", "1"}}, "b=2", {{"a", "1"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    List list = c.before;
    std::string text = c.text;
    XmlDocument::EditAttributes(list, c.operation, text);
    EXPECT_EQ(list, c.after);
    EXPECT_EQ(text, c.text_after);
  }
}

TEST(XmlDocumentTest, SplitOutsideQuotesKeepsQuotedSeparators) {
  std::vector<std::string> pieces;
  // The < between quotes does not split, and the one at the end leaves an empty last piece.
  XmlDocument::SplitOutsideQuotes("a<b\"c<d\"<e<", '<', pieces);
  EXPECT_THAT(pieces, ElementsAre("a", "b\"c<d\"", "e", ""));
  // The earlier pieces are replaced, not added to, and an empty text still gives one empty piece.
  XmlDocument::SplitOutsideQuotes("", '<', pieces);
  EXPECT_THAT(pieces, ElementsAre(""));
}

TEST(XmlDocumentTest, ClosingNameDropsBlanksSlashesAndAngles) {
  std::string name;
  EXPECT_TRUE(XmlDocument::ClosingName("/a >\r\n  ", name));
  EXPECT_EQ(name, "a");
  // Text behind the closing tag runs into the name: "/b>y" gives "by", which no longer fits an
  // open b.
  EXPECT_TRUE(XmlDocument::ClosingName("/b>y", name));
  EXPECT_EQ(name, "by");
}

TEST(XmlDocumentTest, CopiesAreIndependent) {
  XmlDocument original = Loaded("<r><a>x</a></r>");
  XmlDocument copy = original;
  copy.SetNode(1, std::nullopt, "y");
  copy.DeleteNode(1);
  EXPECT_EQ(original.CheckNode(1), 1);
  EXPECT_EQ(NodeOf(original, 1).value, "x");
  // The slot released in the copy must not be offered by the original, so its new node is 3 and
  // not 1.
  EXPECT_EQ(original.AddNode(0), 3);  // nothing on the original's free list
}

TEST(XmlDocumentTest, SerializesAnEditedTree) {
  XmlDocument doc;
  const int root = doc.AddNode();
  doc.SetNode(root, "item");
  const int title = doc.AddNode(0);
  doc.SetNode(title, "title", kTitleUtf8);
  const int skus = doc.AddNode(root);
  doc.SetNode(skus, "skus", std::nullopt, std::vector<XmlAttribute>{{"n", "2"}});
  doc.SetNode(doc.AddNode(skus), "sku", "1<2");
  const int gone = doc.AddNode(skus);
  doc.SetNode(gone, "gone");
  doc.SetNode(doc.AddNode(gone), "child");
  doc.SetNode(doc.AddNode(skus), "last");
  // Releases gone together with its child; last, added before this, keeps its place after sku.
  doc.DeleteNode(gone);
  // Swaps skus with title, which was added first, so skus is written ahead of it.
  doc.SetNode(skus, std::nullopt, std::nullopt, std::nullopt, -1);

  EXPECT_EQ(doc.ToText(), std::string(kDeclaration) + "<item><skus n=\"2\"><sku><![CDATA[1<2]]>" +
                              "</sku><last></last></skus><title>" + kTitleUtf8 + "</title></item>");
}

TEST(XmlDocumentTest, LoadsOneHundredThousandSiblings) {
  std::string xml = "<r>";
  for (int i = 0; i < 100'000; ++i) xml += "<i>" + std::to_string(i) + "</i>";
  xml += "</r>";
  XmlDocument doc = Loaded(xml);
  ASSERT_EQ(doc.NodeCount(), 100'001);
  EXPECT_EQ(doc.root(), 100'001);
  EXPECT_EQ(doc.NodeAt(0)->children.size(), 100'000u);
  // Node n holds the text n - 1, and r, ending last, is number 100,001.
  EXPECT_EQ(doc.NodeAt(100'000)->value, "99999");
  // A path step @n is a position among siblings counted from 1, so the root is @1. FindPath also
  // takes names, and the two kinds can be mixed.
  EXPECT_EQ(doc.PathOf(100'000), "@1/@100000");
  EXPECT_EQ(doc.FindPath("r/@99999"), 99'999);
}

TEST(XmlDocumentTest, LoadsSerializesAndDeletesTenThousandNestedElements) {
  // Code that called itself once per level would need 10,000 frames here, which puts loading,
  // writing, path lookup and deleting to the test.
  constexpr int kDepth = 10'000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<e>";
  for (int i = 0; i < kDepth; ++i) xml += "</e>";
  XmlDocument doc = Loaded(xml);
  ASSERT_EQ(doc.NodeCount(), kDepth);
  EXPECT_EQ(doc.root(), kDepth);
  EXPECT_EQ(NodeOf(doc, 1).parent, 2);
  EXPECT_EQ(doc.ToText(), kDeclaration + xml);

  std::string deepest = "@1";
  for (int i = 1; i < kDepth; ++i) deepest += "/@1";
  EXPECT_EQ(doc.PathOf(1), deepest);
  EXPECT_EQ(doc.FindPath(deepest), 1);

  // Releases 9,999 nodes and leaves the root alone, yet returns 1, so the result is not the number
  // of nodes released.
  EXPECT_EQ(doc.DeleteNode(kDepth - 1), 1);
  EXPECT_EQ(doc.CheckNode(1), -1);
  EXPECT_EQ(doc.ToText(), std::string(kDeclaration) + "<e></e>");
}

}  // namespace
}  // namespace corvane
