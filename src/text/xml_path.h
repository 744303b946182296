#pragma once

// XmlPath reads and edits an XML answer through short textual paths such as
// "item_get_response/item/skus/@2/price". It owns one XmlDocument (copies are deep) and is used by
// one thread at a time; each copy-job worker keeps its own.
//
// Path steps, separated by "/": a name (at the top level it must be the root's name; below a node
// the first child of that name), "@N" (the N-th child; at the top level only "@1", the root) and
// "@#N" (node N of the document wherever it stands; "@#0" is the root). A path that names nothing
// reads as an empty text, a count of 0 and a false found flag; nothing is ever thrown.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/xml_document.h"

namespace corvane {

class XmlPath {
 public:
  XmlPath() = default;

  // Replaces the document by a fresh one whose root (node 1) has the name. False, leaving the
  // document unchanged, when the name is empty or starts with "@", "<", a space, a tab or a line
  // break.
  bool NewDocument(std::string_view root_name);

  // XmlDocument::Load: true on success; on failure the document is empty.
  bool Load(std::string_view data, bool convert_any = false, bool quote_aware = false);

  // Writes ToBytes() to the file, replacing it atomically. False when the write failed.
  bool SaveToFile(const std::filesystem::path& file) const;

  void Clear();

  // The root's name; false and "" when the document is empty.
  bool GetRootName(std::string& name) const;

  // Found flag; `count` receives the number of children, 0 when not found.
  bool GetChildCount(std::string_view path, int& count) const;

  // Found flag; `names` receives the children's names in order, empty when not found.
  bool GetChildNames(std::string_view path, std::vector<std::string>& names) const;

  // The node's value; "" when not found.
  std::string GetValue(std::string_view path) const;

  // Found flag; `names` receives the attribute names in order, empty when not found.
  bool GetAttributeNames(std::string_view path, std::vector<std::string>& names) const;

  // True when the node exists and has an attribute of that name; `value` receives the first such
  // attribute's value, "" otherwise.
  bool GetAttribute(std::string_view path, std::string_view name, std::string& value) const;

  // Editing. Each returns false and changes nothing when the path names nothing.
  bool AddChild(std::string_view path, std::string_view name, std::string_view value);
  bool AddAttribute(std::string_view path, std::string_view name, std::string_view value);
  // Deletes the node and its subtree; the root is never deleted (the result is still true).
  bool DeletePath(std::string_view path);
  // True when the node's first attribute of that name existed and was removed.
  bool DeleteAttribute(std::string_view path, std::string_view name);
  bool Rename(std::string_view path, std::string_view new_name);
  bool SetValue(std::string_view path, std::string_view value);
  // True when the node's first attribute of that name existed and got the new name.
  bool RenameAttribute(std::string_view path, std::string_view name, std::string_view new_name);
  // True when the node's first attribute of that name existed and got the value.
  bool SetAttributeValue(std::string_view path, std::string_view name, std::string_view value);

  // The root's name, "" when the document is empty.
  std::string RootName(bool* found = nullptr) const;
  // Number of children / attributes of the node; 0 when not found.
  int ChildCount(std::string_view path, bool* found = nullptr) const;
  int AttributeCount(std::string_view path, bool* found = nullptr) const;

  // The document as UTF-8 text (XmlDocument::ToText), and as the GBK bytes its declaration
  // announces, which is what SaveToFile writes and what Load reads back.
  std::string ToText() const;
  std::string ToBytes() const;

  // A deep copy of the owned document, and its replacement by a deep copy of `document`.
  XmlDocument GetDocument() const;
  void SetDocument(const XmlDocument& document);

  // Read access to the owned document without a copy.
  const XmlDocument& document() const { return document_; }

 private:
  // Applies `edit` to the attribute list of the node the path names and writes it back; false
  // when the path names nothing or `edit` returns false.
  template <typename Edit>
  bool EditAttributeList(std::string_view path, Edit edit);

  XmlDocument document_;
};

}  // namespace corvane
