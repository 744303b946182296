#include "text/xml_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both ToText() and ToBytes() start with this declaration. ToText() carries it too although its
// characters are UTF-8; the bytes that agree with the label come from ToBytes().
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
constexpr char kTitleUtf8[] = "连衣裙";
// The same three characters as kTitleUtf8 in GBK, two bytes each.
constexpr char kTitleGbk[] = "\xC1\xAC\xD2\xC2\xC8\xB9";

// Numbered as the elements end: title 1, first price 2, first sku 3, second price 4, second sku 5,
// skus 6, item 7, item_get_response 8.
constexpr char kItemAnswer[] =
    "<item_get_response><item><title>T</title><skus><sku><price>2.00</price></sku><sku><price>"
    "3.00</price></sku></skus></item></item_get_response>";

// A failed load is reported but does not stop the test, because the fatal ASSERT macros cannot be
// used in a function that returns a value. The caller then goes on with whatever Load() left
// behind.
XmlPath Loaded(std::string_view xml) {
  XmlPath path;
  EXPECT_TRUE(path.Load(xml)) << xml;
  return path;
}

// "@1" as the first step takes the root whatever its name is, so an error answer can be recognised
// without knowing which request it belongs to. The path of a normal answer simply yields "" here.
TEST(XmlPathTest, ErrorAnswerCarriesItsMessageUnderTheRoot) {
  XmlPath path = Loaded("<error_response><code>7</code><msg>E</msg></error_response>");
  EXPECT_EQ(path.GetValue("@1/msg"), "E");
  EXPECT_EQ(path.GetValue("item_get_response/item/title"), "");
}

// Shows the two numeric forms side by side: "@2" counts children of the node reached so far,
// starting at 1, while "@#1" jumps to node 1 of the document, here the title.
TEST(XmlPathTest, ItemAnswerFieldsAreReadByPath) {
  XmlPath path = Loaded(kItemAnswer);
  EXPECT_EQ(path.GetValue("@1/msg"), "");
  EXPECT_EQ(path.GetValue("item_get_response/item/title"), "T");
  EXPECT_EQ(path.ChildCount("item_get_response/item/skus"), 2);
  EXPECT_EQ(path.GetValue("item_get_response/item/skus/@1/price"), "2.00");
  EXPECT_EQ(path.GetValue("item_get_response/item/skus/@2/price"), "3.00");
  EXPECT_EQ(path.GetValue("item_get_response/item/skus/@3/price"), "");
  // Two children are called sku; a step by name takes the first, hence 2.00 and not 3.00.
  EXPECT_EQ(path.GetValue("item_get_response/item/skus/sku/price"), "2.00");
  EXPECT_EQ(path.GetValue("@1/item/title"), "T");
  EXPECT_EQ(path.GetValue("@#0/item/title"), "T");
  EXPECT_EQ(path.GetValue("@#1"), "T");
  EXPECT_EQ(path.GetValue("@1/item/@#1"), "T");
}

// A path either resolves completely or names nothing (-1); there is no partial result. For example
// "item_get_response/item/skus/@2/price" goes through nodes 8, 7, 6 and 5 and ends at 4.
TEST(XmlPathTest, EachStepFormNamesTheRightNode) {
  struct Case {
    const char* path;
    int index;  // -1: names nothing
  };
  // The huge numbers are chosen to expose wrapping: 4294967298 is 2^32 + 2, so cut to 32 bits it
  // would become 2 and find the second sku, and 4294967297 would become 1 and find the title.
  const Case cases[] = {
      {"item_get_response", 8},
      {"@1", 8},
      {"@#0", 8},
      {"@#8", 8},
      {"item_get_response/", 8},  // a "/" at the end adds no step
      {"item_get_response/item/skus/@2", 5},
      {"item_get_response/item/skus/@2/price", 4},
      {"item_get_response/item/skus/sku/price", 2},
      {"@#1/@#4", 4},  // "@#" ignores the node reached before it
      {"@#1x", 1},     // numbers are read like atoi
      {"@#+1", 1},
      {"item_get_response/item/skus/@3/price", -1},
      {"item_get_response/item/skus/@0", -1},
      {"item_get_response/item/skus/@-1", -1},
      {"item_get_response/item/skus/@4294967298", -1},  // does not fit an int
      {"Item_get_response/item/title", -1},
      {"item_get_response//item", -1},  // an empty step is an empty name
      {"/item_get_response", -1},
      {"", -1},
      {"@2/item", -1},
      {"@0", -1},
      {"@", -1},
      {"@1/@", -1},
      {"@#", -1},
      {"@#00", -1},
      {"@#-1", -1},
      {"@#9", -1},  // beyond the node table
      {"@#4294967297", -1},
      {"@#9/title", -1},
  };
  XmlPath path = Loaded(kItemAnswer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path.document().FindPath(c.path), c.index);
    // Starts as the opposite of the expected answer, so the check passes only if ChildCount()
    // really writes the flag in both the found and the not-found case.
    bool found = !(c.index >= 1);
    path.ChildCount(c.path, &found);
    EXPECT_EQ(found, c.index >= 1);
  }
}

// FindStep() resolves a single step from a given node, with -1 standing for the top level above
// the root. There it answers 0 for the root, whereas FindPath() turns the same step into the
// root's real number, 8.
TEST(XmlPathTest, FindStepAtTheTopLevelAndBelowAReleasedNode) {
  XmlPath path = Loaded(kItemAnswer);
  const XmlDocument& doc = path.document();
  EXPECT_EQ(doc.FindStep(-1, "item_get_response"), 0);
  EXPECT_EQ(doc.FindStep(-1, "@1"), 0);
  EXPECT_EQ(doc.FindStep(-1, "@#0"), 0);
  EXPECT_EQ(doc.FindStep(-1, "@#5"), 5);
  EXPECT_EQ(doc.FindStep(6, "@2"), 5);
  // Node 9 does not exist, so even "@#1", which otherwise ignores the node it starts from, is
  // refused.
  EXPECT_EQ(doc.FindStep(9, "@#1"), -1);

  // Removes the second sku, node 5, and with it its price, node 4. Both numbers must stop
  // resolving, the child's as well as that of the node named in the path.
  ASSERT_TRUE(path.DeletePath("item_get_response/item/skus/@2"));
  EXPECT_EQ(path.document().FindStep(5, "price"), -1);
  EXPECT_EQ(path.document().FindPath("@#4"), -1);  // released nodes are not found
  EXPECT_EQ(path.GetValue("@#4"), "");
}

// PathOf() writes positions instead of names, because sibling names may repeat. Price 4 is the
// first child of the second sku, which lies in the second child of the first child of the root:
// "@1/@1/@2/@2/@1". Both 0 and 8 mean the root, and numbers outside the table give "".
TEST(XmlPathTest, PathOfNamesEachNodeByItsPositions) {
  XmlPath path = Loaded(kItemAnswer);
  const XmlDocument& doc = path.document();
  EXPECT_EQ(doc.PathOf(4), "@1/@1/@2/@2/@1");
  EXPECT_EQ(doc.PathOf(0), "@1");
  EXPECT_EQ(doc.PathOf(8), "@1");
  EXPECT_EQ(doc.PathOf(9), "");
  EXPECT_EQ(doc.PathOf(-2), "");
  // The round trip must hold for each node, including the two skus and the two prices that share
  // their names.
  for (int i = 1; i <= doc.NodeCount(); ++i) {
    EXPECT_EQ(doc.FindPath(doc.PathOf(i)), i) << doc.PathOf(i);
  }
}

// The node handed out is a copy, and the caller may reuse one variable for several lookups. After
// a failed lookup only its lists are emptied, so the return value has to be checked before the
// other fields are read.
TEST(XmlPathTest, GetNodeByPathCopiesTheNodeOrClearsItsLists) {
  XmlPath path = Loaded(kItemAnswer);
  XmlNode node;
  ASSERT_TRUE(path.document().GetNodeByPath("@1/item/skus/@2", node));
  EXPECT_EQ(node.index, 5);
  EXPECT_THAT(node.children, ElementsAre(4));

  // A marker that shows the failed lookup below leaves the name alone while it clears the
  // children.
  node.name = "kept";
  EXPECT_FALSE(path.document().GetNodeByPath("@1/nothing", node));
  EXPECT_EQ(node.name, "kept");
  EXPECT_THAT(node.children, IsEmpty());
}

// The b element is never closed, so Load() fails and the document stays empty. Each reader must
// then give its empty result, and the root is no exception: "@1" and "@#0" name nothing either.
TEST(XmlPathTest, EmptyDocumentNamesNothing) {
  XmlPath path;
  EXPECT_FALSE(path.Load("<a><b></a>"));
  for (const char* p : {"@1", "@#0", "a", "@1/b", "@#1"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(path.GetValue(p), "");
    // Set to true beforehand so that a reader which forgets to write the flag is noticed; the name
    // "x" below serves the same purpose.
    bool found = true;
    EXPECT_EQ(path.ChildCount(p, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(path.AttributeCount(p), 0);
  }
  bool found = true;
  EXPECT_EQ(path.RootName(&found), "");
  EXPECT_FALSE(found);
  std::string name = "x";
  EXPECT_FALSE(path.GetRootName(name));
  EXPECT_EQ(name, "");
  EXPECT_EQ(path.ToText(), "");
}

// Repeated attribute names are legal here: all are kept in document order and counted, and a
// lookup by name returns the first, "1" for k.
TEST(XmlPathTest, ReadsNamesAttributesAndCounts) {
  XmlPath path = Loaded("<r k=\"1\" k=\"2\" m=\"3\"><a/><b/><a/></r>");
  // The old entry must vanish, which shows that the list is replaced and not appended to.
  std::vector<std::string> names{"stale"};
  EXPECT_TRUE(path.GetChildNames("r", names));
  EXPECT_THAT(names, ElementsAre("a", "b", "a"));
  EXPECT_TRUE(path.GetAttributeNames("@1", names));
  EXPECT_THAT(names, ElementsAre("k", "k", "m"));
  EXPECT_FALSE(path.GetChildNames("r/x", names));
  EXPECT_THAT(names, IsEmpty());

  std::string value;
  EXPECT_TRUE(path.GetAttribute("r", "k", value));
  EXPECT_EQ(value, "1");
  // On failure the output is cleared, so the "1" read just before cannot be mistaken for the value
  // of z.
  EXPECT_FALSE(path.GetAttribute("r", "z", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(path.GetAttribute("r/x", "k", value));

  int count = -1;
  EXPECT_TRUE(path.GetChildCount("r", count));
  EXPECT_EQ(count, 3);
  // There is no c below b, so the call returns false and resets the count to 0. AttributeCount()
  // has no such result, and its 0 for "r/@2" below belongs to an element that exists and has no
  // attributes.
  EXPECT_FALSE(path.GetChildCount("r/b/c", count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(path.AttributeCount("r"), 3);
  EXPECT_EQ(path.AttributeCount("r/@2"), 0);

  std::string root;
  EXPECT_TRUE(path.GetRootName(root));
  EXPECT_EQ(root, "r");
}

// The name is checked before anything is thrown away: after a refusal the previous document is
// still there. Empty names, leading white space, "<" and "@" are refused; "@" would also clash
// with the numeric steps of a path.
TEST(XmlPathTest, NewDocumentRefusesNamesThatCannotStartATag) {
  for (const char* bad : {"", "<a", " a", "\ta", "\ra", "\na", "@a"}) {
    SCOPED_TRACE(bad);
    XmlPath path = Loaded("<old/>");
    EXPECT_FALSE(path.NewDocument(bad));
    EXPECT_EQ(path.RootName(), "old");
  }
  // A successful call drops the whole old tree, so two nodes become one.
  XmlPath path = Loaded("<old><x/></old>");
  EXPECT_TRUE(path.NewDocument("a"));
  EXPECT_EQ(path.RootName(), "a");
  EXPECT_EQ(path.document().NodeCount(), 1);
  EXPECT_EQ(path.ToText(), std::string(kDeclaration) + "<a></a>");
}

// Each case edits a fresh copy of the same text and compares the complete output, so a change to
// the wrong node shows up as well. An element without content is written as a start and an end
// tag, which is why "<b/>" comes back as "<b></b>" even where the edit failed.
TEST(XmlPathTest, EditingOperationsChangeTheNamedNodeOnly) {
  struct Case {
    const char* what;
    std::function<bool(XmlPath&)> edit;
    bool result;
    const char* text;  // after the declaration
  };
  // The attribute t appears twice so that the cases can show that deleting, renaming and setting
  // touch only the first one. Deleting the root is special: it returns true but leaves the tree as
  // it was.
  const char kBefore[] = "<r><a t=\"1\" t=\"2\">x</a><b/></r>";
  const Case cases[] = {
      {"AddChild", [](XmlPath& p) { return p.AddChild("r/b", "c", "v"); }, true,
       "<r><a t=\"1\" t=\"2\">x</a><b><c>v</c></b></r>"},
      {"AddAttribute", [](XmlPath& p) { return p.AddAttribute("r/a", "t", "3"); }, true,
       "<r><a t=\"1\" t=\"2\" t=\"3\">x</a><b></b></r>"},
      {"DeleteAttribute", [](XmlPath& p) { return p.DeleteAttribute("r/a", "t"); }, true,
       "<r><a t=\"2\">x</a><b></b></r>"},
      {"RenameAttribute", [](XmlPath& p) { return p.RenameAttribute("r/a", "t", "s"); }, true,
       "<r><a s=\"1\" t=\"2\">x</a><b></b></r>"},
      {"SetAttributeValue", [](XmlPath& p) { return p.SetAttributeValue("r/a", "t", "9"); }, true,
       "<r><a t=\"9\" t=\"2\">x</a><b></b></r>"},
      {"Rename", [](XmlPath& p) { return p.Rename("@1/@2", "q"); }, true,
       "<r><a t=\"1\" t=\"2\">x</a><q></q></r>"},
      {"SetValue", [](XmlPath& p) { return p.SetValue("r/a", "1<2"); }, true,
       "<r><a t=\"1\" t=\"2\"><![CDATA[1<2]]></a><b></b></r>"},
      {"DeletePath", [](XmlPath& p) { return p.DeletePath("r/a"); }, true, "<r><b></b></r>"},
      {"DeletePath of the root", [](XmlPath& p) { return p.DeletePath("r"); }, true,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"AddChild at a missing path", [](XmlPath& p) { return p.AddChild("r/z", "c", "v"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"AddAttribute at a missing path", [](XmlPath& p) { return p.AddAttribute("z", "u", "1"); },
       false, "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"DeletePath of a missing path", [](XmlPath& p) { return p.DeletePath("r/@3"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"Rename at a missing path", [](XmlPath& p) { return p.Rename("", "q"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"SetValue at a missing path", [](XmlPath& p) { return p.SetValue("@#7", "v"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"DeleteAttribute that is missing", [](XmlPath& p) { return p.DeleteAttribute("r/a", "u"); },
       false, "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"RenameAttribute that is missing",
       [](XmlPath& p) { return p.RenameAttribute("r/b", "t", "s"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
      {"SetAttributeValue that is missing",
       [](XmlPath& p) { return p.SetAttributeValue("r/z", "t", "9"); }, false,
       "<r><a t=\"1\" t=\"2\">x</a><b></b></r>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlPath path = Loaded(kBefore);
    EXPECT_EQ(c.edit(path), c.result);
    EXPECT_EQ(path.ToText(), std::string(kDeclaration) + c.text);
  }
}

// Deleting a releases slots 2 and 1, and the next two children take them in that order, so the
// table stays at 4 nodes. A number kept from before a deletion may therefore name a different
// element later: 2 was a and is now c.
TEST(XmlPathTest, DeletedSlotIsReusedByTheNextChild) {
  XmlPath path = Loaded("<r><a><x/></a><b/></r>");  // x=1, a=2, b=3, r=4
  ASSERT_TRUE(path.DeletePath("r/a"));
  ASSERT_TRUE(path.AddChild("r/b", "c", "1"));
  ASSERT_TRUE(path.AddChild("r", "d", "2"));
  EXPECT_EQ(path.document().FindPath("r/b/c"), 2);
  EXPECT_EQ(path.document().FindPath("r/d"), 1);
  EXPECT_EQ(path.document().NodeCount(), 4);
  EXPECT_EQ(path.ToText(), std::string(kDeclaration) + "<r><b><c>1</c></b><d>2</d></r>");
}

// The last two answers have no declaration, so the encoding has to be told from the bytes
// themselves. The first also has a comment after the root, which must not disturb loading.
TEST(XmlPathTest, DocumentsInEveryEncodingReadAsUtf8) {
  const std::string answers[] = {
      std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><title>") +
          kTitleUtf8 + "</title></item></item_get_response><!--top011.et2-->",
      std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?><item_get_response><item><title>") +
          kTitleGbk + "</title></item></item_get_response>",
      std::string("<item_get_response><item><title>") + kTitleGbk +
          "</title></item></item_get_response>",
      std::string("<item_get_response><item><title>") + kTitleUtf8 +
          "</title></item></item_get_response>",
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(Loaded(answer).GetValue("item_get_response/item/title"), kTitleUtf8);
  }
}

// ToText() and ToBytes() differ only in how the title's characters are encoded. The description
// contains markup, so it is written as CDATA and comes back as plain text instead of child
// elements.
TEST(XmlPathTest, ToBytesIsGbkAndLoadsBackToTheSameTree) {
  XmlPath path;
  ASSERT_TRUE(path.NewDocument("item"));
  ASSERT_TRUE(path.AddChild("item", "title", kTitleUtf8));
  ASSERT_TRUE(path.AddChild("item", "desc", "<p>1</p>"));
  ASSERT_TRUE(path.AddAttribute("item/title", "lang", "zh cn"));
  EXPECT_EQ(path.ToText(), std::string(kDeclaration) + "<item><title lang=\"zh cn\">" + kTitleUtf8 +
                               "</title><desc><![CDATA[<p>1</p>]]></desc></item>");
  EXPECT_EQ(path.ToBytes(), std::string(kDeclaration) + "<item><title lang=\"zh cn\">" + kTitleGbk +
                                "</title><desc><![CDATA[<p>1</p>]]></desc></item>");

  XmlPath again;
  ASSERT_TRUE(again.Load(path.ToBytes()));
  EXPECT_EQ(again.GetValue("item/title"), kTitleUtf8);
  EXPECT_EQ(again.GetValue("item/desc"), "<p>1</p>");
  std::string lang;
  EXPECT_TRUE(again.GetAttribute("item/title", "lang", lang));
  EXPECT_EQ(lang, "zh cn");
  // Writing the reloaded tree gives identical bytes, so repeated saving and loading does not alter
  // a document.
  EXPECT_EQ(again.ToBytes(), path.ToBytes());
}

TEST(XmlPathTest, SaveToFileWritesTheGbkBytes) {
  const testing_support::ScratchFolder scratch("corvane-xml-path");
  const std::filesystem::path& dir = scratch.path();
  XmlPath path;
  ASSERT_TRUE(path.NewDocument("item"));
  ASSERT_TRUE(path.AddChild("item", "title", kTitleUtf8));
  ASSERT_TRUE(path.SaveToFile(dir / "item.xml"));
  EXPECT_EQ(ReadWholeFile(dir / "item.xml"), path.ToBytes());
  EXPECT_FALSE(path.SaveToFile(dir / "missing" / "item.xml"));
}

// Covers three ways of copying: GetDocument(), SetDocument() and copying the XmlPath itself. In
// each, one side is changed afterwards and the other must still hold the old value.
TEST(XmlPathTest, DocumentCopiesAreDeep) {
  XmlPath path = Loaded(kItemAnswer);
  XmlDocument copy = path.GetDocument();
  ASSERT_TRUE(path.SetValue("@#1", "changed"));
  EXPECT_EQ(copy.NodeAt(1)->value, "T");

  XmlPath other;
  other.SetDocument(copy);
  copy.SetNode(1, std::nullopt, "again");
  EXPECT_EQ(other.GetValue("@#1"), "T");

  XmlPath copied = other;
  ASSERT_TRUE(copied.DeletePath("@1/item"));
  EXPECT_EQ(other.GetValue("item_get_response/item/title"), "T");
}

// The pictures make about 3.9 MB and the skus about 2.1 MB. Each price equals its sku's position,
// so an off-by-one in "@20000" would read a different number.
TEST(XmlPathTest, ReadsAFiveMegabyteAnswer) {
  constexpr int kSkus = 20'000;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><desc><![CDATA[";
  for (int i = 0; i < 80'000; ++i) {
    xml += "<p><img src=\"https://img.example/" + std::to_string(i) + ".jpg\"/></p>";
  }
  xml += "]]></desc><skus>";
  for (int i = 1; i <= kSkus; ++i) {
    xml += "<sku><price>" + std::to_string(i) +
           ".00</price><quantity>5</quantity>"
           "<properties>1627207:28320;20509:28383</properties></sku>";
  }
  xml += "</skus><title>";
  xml += kTitleUtf8;
  xml += "</title></item></item_get_response>";
  ASSERT_GT(xml.size(), 5'000'000u);

  XmlPath path = Loaded(xml);
  EXPECT_EQ(path.GetValue("item_get_response/item/title"), kTitleUtf8);
  EXPECT_EQ(path.ChildCount("item_get_response/item/skus"), kSkus);
  EXPECT_EQ(path.GetValue("item_get_response/item/skus/@20000/price"), "20000.00");
  const std::string desc = path.GetValue("item_get_response/item/desc");
  const std::string first_picture = "<p><img src=\"https://img.example/0.jpg\"/></p>";
  EXPECT_EQ(desc.substr(0, first_picture.size()), first_picture);
  // The 9 is the length of "<![CDATA[". Comparing sizes shows that the whole section came back,
  // with none of its inner tags parsed or dropped.
  EXPECT_EQ(desc.size(), xml.find("]]>") - xml.find("<![CDATA[") - 9);
}

}  // namespace
}  // namespace corvane
