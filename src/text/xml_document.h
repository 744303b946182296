#pragma once

// XmlDocument is a tolerant single-pass XML tree made for the answers of the open platform: a
// flat table of element nodes addressed by 1-based integer indices, a few editing operations and
// a serializer. It owns its nodes and is a plain value (copies are deep); one thread at a time
// may use an object, and separate objects may be used from separate threads at once.
//
// It is not a conforming XML processor: entity references stay as written, comments, declarations
// and processing instructions are skipped, CDATA sections are cut out before parsing and put back
// as element text, and only the text directly after a start tag becomes an element's value.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct XmlAttribute {
  std::string name;
  std::string value;

  bool operator==(const XmlAttribute&) const = default;
};

// One element. Indices are 1-based positions in the document's node table; 0 names no node.
struct XmlNode {
  std::string name;                      // as written in the tag
  std::string value;                     // text after the start tag; empty when it was blank
  std::vector<XmlAttribute> attributes;  // document order, duplicates kept
  std::vector<int> children;             // document order
  int parent = 0;                        // 0 for an element with no enclosing element
  int index = 0;                         // the node's own index

  bool operator==(const XmlNode&) const = default;
};

class XmlDocument {
 public:
  XmlDocument() = default;
  ~XmlDocument() = default;
  XmlDocument(const XmlDocument&) = default;
  XmlDocument& operator=(const XmlDocument&) = default;
  XmlDocument(XmlDocument&&) noexcept = default;
  XmlDocument& operator=(XmlDocument&&) noexcept = default;

  // The whole tree as text: the declaration <?xml version="1.0" encoding="gb2312"?> followed by
  // the root element. Empty when the document is empty or the root has an empty name.
  std::string ToText() const;

  // Appends the subtree of `node` to `text` (node 0 = the root; then `text` is first replaced by
  // the declaration, and nothing at all is written when the root's name is empty). Attribute
  // values are written in double quotes, a value holding "<" as a CDATA section; nothing is
  // escaped. Writes nothing for an invalid or released node.
  void Serialize(int node, std::string& text) const;

  // Replaces the tree by the parse of `data`: the encoding is settled (ConvertEncoding), CDATA
  // sections are cut out (ExtractCData) and the rest is parsed (Parse). True on success, also
  // when the data holds no element (the document then stays empty); on failure the document is
  // left empty and the result is false.
  bool Load(std::string_view data, bool convert_any = false, bool quote_aware = false);

  // Empties the node table, the free list, the CDATA store and the marker.
  void Clear();

  // -1 when `index` is <= 0, beyond the node table or released; 0 for the root; 1 otherwise.
  int CheckNode(int index) const;

  // Copies the node (0 = the root) into `node`. False, leaving `node` unchanged, when the index
  // does not name a live node.
  bool GetNode(int index, XmlNode& node) const;

  // Removes the node (0 = the root) from its parent's children and releases it with its subtree.
  // Returns the node's number of children; -1 for an invalid index and 0 for the root, which is
  // never deleted; both change nothing.
  int DeleteNode(int index);

  // Puts the node (0 = the root) on the free list, then its descendants in child order (nodes
  // already released are skipped with what lies below them). Returns the node's number of
  // children, or -1 without any change when the index is invalid or already released.
  int ReleaseSubtree(int index);

  // Replaces each given part of the node (0 = the root). A given `move` swaps the node with the
  // sibling that many places later (negative: earlier) in its parent's children when that place
  // exists; a node without a parent is looked for among the root's children. False, changing
  // nothing, when the index does not name a live node.
  bool SetNode(int index, const std::optional<std::string>& name = std::nullopt,
               const std::optional<std::string>& value = std::nullopt,
               const std::optional<std::vector<XmlAttribute>>& attributes = std::nullopt,
               std::optional<int> move = std::nullopt);

  // Without a parent: empties the document and makes a fresh root with an empty name; returns 1.
  // With a parent (0 = the root): appends a new empty child, reusing the oldest released slot
  // when there is one; returns its index, or -1 without any change when the parent is not live.
  int AddNode(std::optional<int> parent = std::nullopt);

  // The index of the live node the path names, or -1. Path steps are separated by "/": a name
  // (at the top level the root's name), "@N" (the N-th child; at the top level only "@1", the
  // root) or "@#N" (node N of the table wherever it stands, "@#0" the root).
  int FindPath(std::string_view path) const;

  // A path that names the node by positions: "@1" for 0 and the root, "@1/@2/@1" for the first
  // child of the root's second child. "" for an index that does not name a live node.
  std::string PathOf(int index) const;

  // Copies the node the path names into `node` and returns true. Otherwise returns false with
  // the attributes and children of `node` cleared and its other fields left as they were.
  bool GetNodeByPath(std::string_view path, XmlNode& node) const;

  // Edits an attribute list with attribute text such as `a="1" b=2`. `operation` is "+" (append
  // the parsed pairs), "-" (remove entries named like a parsed pair), "%" (give entries named like
  // a parsed pair its value), "<" (replace the list by the parsed pairs) or ">" (write the list
  // as attribute text into `text`). `text` is always emptied first; parsed values keep quotes.
  static void EditAttributes(std::vector<XmlAttribute>& attributes, std::string_view operation,
                             std::string& text);

  // Resolves one path step below `parent` (-1 = the top level). Returns the node's index, 0 for
  // the root reached at the top level, or -1 when the step names nothing or the parent is not a
  // live node.
  int FindStep(int parent, std::string_view step) const;

  // The node's name (0 = the root); "" when the index does not name a live node.
  std::string GetName(int index) const;

  // Cuts every complete CDATA section out of `data` into the CDATA store, leaving a placeholder
  // (marker + "," + number + ".") in its place, and remembers the marker. Returns the number of
  // sections cut out. A section without an end, and everything after it, stays as it is.
  int ExtractCData(std::string& data);

  // Builds the tree from prepared data (see Load), splitting at "<" outside double quotes only
  // when `quote_aware` is set. Keeps the CDATA store. False with an empty document on failure.
  bool Parse(std::string_view data, bool quote_aware);

  // Splits `data` at every `separator` byte that is not between double quotes (each double quote
  // toggles). Always yields at least one piece.
  static void SplitOutsideQuotes(std::string_view data, char separator,
                                 std::vector<std::string>& pieces);

  // The name of a closing-tag chunk (the text after "<"): the chunk without spaces, tabs, line
  // breaks, "/" and ">". Always true.
  static bool ClosingName(std::string_view chunk, std::string& name);

  // Reads a start or empty-element tag chunk (the text after "<") whose last ">" is at offset
  // `last_gt` into `node` (name, attributes and, when `with_text`, the value after the tag).
  // False when an attribute has no "=".
  bool ParseTag(std::string_view chunk, size_t last_gt, XmlNode& node, bool with_text) const;

  // A random marker "@" + `letter_count` capital letters that does not occur in `data`, or ""
  // when 100 attempts all collided.
  static std::string MakeMarker(std::string_view data, int letter_count = 5);

  // When `data` holds a placeholder of the last ExtractCData whose number is in the CDATA store,
  // that section's content (text beside the placeholder is dropped); otherwise `data` unchanged.
  std::string RestoreCData(std::string_view data) const;

  // Settles the encoding of raw document bytes into UTF-8. Documents declaring "utf-8", and with
  // `convert_any` all but those declaring "gb2312", are read as UTF-8 (ill-formed sequences
  // become U+FFFD), cut at the first zero byte, and the result is true. Otherwise the result is
  // false and the bytes are decoded from GBK, except undeclared ones that are valid UTF-8. The
  // declared name is read in double or single quotes, with blanks around its "=", and ends at
  // its closing quote (a "standalone" after it is no part of it); letter case does not matter.
  static bool ConvertEncoding(std::string& data, bool convert_any);

  // Number of slots in the node table, released ones included.
  int NodeCount() const;

  // Read access without copies, for callers that read many values. The pointer is valid until
  // the document changes; nullptr when nothing live is named.
  const XmlNode* NodeAt(int index) const;  // 0 = the root
  const XmlNode* FindNode(std::string_view path) const;

  // The root's index; 0 while the document is empty.
  int root() const { return root_; }

  // True when the last Load or Parse succeeded although elements were still open at the end of
  // the data (they were dropped): a document cut short before its end tags reads this way.
  bool left_open() const { return left_open_; }

 private:
  bool IsReleased(int index) const;
  int ResolveIndex(int index) const { return index == 0 ? root_ : index; }

  std::vector<XmlNode> nodes_;      // node i lives at nodes_[i - 1]
  std::vector<std::string> cdata_;  // section n lives at cdata_[n - 1]
  std::string marker_;
  int root_ = 0;
  bool left_open_ = false;
  std::deque<int> free_list_;   // released slots, oldest first
  std::vector<bool> released_;  // released_[i - 1]; missing entries are live
};

}  // namespace corvane
