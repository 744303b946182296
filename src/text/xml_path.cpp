/*
 * Turns paths into nodes of the one owned document_ and reads or edits those nodes. Reads take a
 * pointer into the tree and copy what they need before returning, so later edits cannot affect a
 * result already handed out. Edits find the node's index and change the node by it; attribute
 * edits go through EditAttributeList, which alters a copy of the list and writes it back whole. A
 * path that finds nothing ends the call before the document changes.
 */
#include "text/xml_path.h"

#include <algorithm>
#include <utility>

#include "base/encoding.h"
#include "base/files.h"

namespace corvane {
namespace {

std::vector<XmlAttribute>::iterator FindAttribute(std::vector<XmlAttribute>& attributes,
                                                  std::string_view name) {
  return std::find_if(attributes.begin(), attributes.end(),
                      [&](const XmlAttribute& a) { return a.name == name; });
}

}  // namespace

// Checks the name first, because AddNode without a parent empties the document and a refused name
// must leave it alone. A leading "@" is refused since path steps starting with it select by
// position, so the root could not be reached by its name.
bool XmlPath::NewDocument(std::string_view root_name) {
  if (root_name.empty()) return false;
  switch (root_name.front()) {
    case '@':
    case '<':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return false;
    default:
      break;
  }
  const int root = document_.AddNode();
  document_.SetNode(root, std::string(root_name));
  return true;
}

bool XmlPath::Load(std::string_view data, bool convert_any, bool quote_aware) {
  return document_.Load(data, convert_any, quote_aware);
}

bool XmlPath::SaveToFile(const std::filesystem::path& file) const {
  return ReplaceFileAtomically(file, ToBytes());
}

void XmlPath::Clear() { document_.Clear(); }

bool XmlPath::GetRootName(std::string& name) const {
  bool found = false;
  name = RootName(&found);
  return found;
}

bool XmlPath::GetChildCount(std::string_view path, int& count) const {
  bool found = false;
  count = ChildCount(path, &found);
  return found;
}

bool XmlPath::GetChildNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const XmlNode* node = document_.FindNode(path);
  if (node == nullptr) return false;
  names.reserve(node->children.size());
  // One entry per child, repeated names included, so names[1] belongs to the child that the step
  // "@2" reaches.
  for (int child : node->children) names.push_back(document_.GetName(child));
  return true;
}

// An empty result means either no such node or a node without text; the found flag of ChildCount
// on the same path tells the two apart.
std::string XmlPath::GetValue(std::string_view path) const {
  const XmlNode* node = document_.FindNode(path);
  return node == nullptr ? std::string() : node->value;
}

bool XmlPath::GetAttributeNames(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  const XmlNode* node = document_.FindNode(path);
  if (node == nullptr) return false;
  for (const XmlAttribute& a : node->attributes) names.push_back(a.name);
  return true;
}

bool XmlPath::GetAttribute(std::string_view path, std::string_view name, std::string& value) const {
  // Emptied before the lookup so that both false returns leave it empty; path and name must
  // therefore not be views into value.
  value.clear();
  const XmlNode* node = document_.FindNode(path);
  if (node == nullptr) return false;
  for (const XmlAttribute& a : node->attributes) {
    if (a.name == name) {
      value = a.value;
      return true;
    }
  }
  return false;
}

bool XmlPath::AddChild(std::string_view path, std::string_view name, std::string_view value) {
  const int parent = document_.FindPath(path);
  if (parent < 1) return false;
  const int child = document_.AddNode(parent);
  if (child < 1) return false;
  document_.SetNode(child, std::string(name), std::string(value));
  return true;
}

// `edit` works on a copy of the node, so the document stays as it was when it returns false. The
// copy's index field says where the finished list goes, and the two nullopt arguments keep name
// and value.
template <typename Edit>
bool XmlPath::EditAttributeList(std::string_view path, Edit edit) {
  XmlNode node;
  if (!document_.GetNodeByPath(path, node)) return false;
  if (!edit(node.attributes)) return false;
  return document_.SetNode(node.index, std::nullopt, std::nullopt, std::move(node.attributes));
}

bool XmlPath::AddAttribute(std::string_view path, std::string_view name, std::string_view value) {
  return EditAttributeList(path, [&](std::vector<XmlAttribute>& attributes) {
    // There is no search for an existing entry: adding "id" twice keeps both, and GetAttribute
    // goes on returning the first.
    attributes.push_back({std::string(name), std::string(value)});
    return true;
  });
}

bool XmlPath::DeletePath(std::string_view path) {
  const int index = document_.FindPath(path);
  if (index < 1) return false;
  document_.DeleteNode(index);
  return true;
}

bool XmlPath::DeleteAttribute(std::string_view path, std::string_view name) {
  return EditAttributeList(path, [&](std::vector<XmlAttribute>& attributes) {
    auto it = FindAttribute(attributes, name);
    if (it == attributes.end()) return false;
    // Only the first match goes: with a="1" a="2" a later GetAttribute for a yields 2.
    attributes.erase(it);
    return true;
  });
}

bool XmlPath::Rename(std::string_view path, std::string_view new_name) {
  const int index = document_.FindPath(path);
  return index >= 1 && document_.SetNode(index, std::string(new_name));
}

bool XmlPath::SetValue(std::string_view path, std::string_view value) {
  const int index = document_.FindPath(path);
  return index >= 1 && document_.SetNode(index, std::nullopt, std::string(value));
}

bool XmlPath::RenameAttribute(std::string_view path, std::string_view name,
                              std::string_view new_name) {
  return EditAttributeList(path, [&](std::vector<XmlAttribute>& attributes) {
    auto it = FindAttribute(attributes, name);
    if (it == attributes.end()) return false;
    it->name = new_name;
    return true;
  });
}

bool XmlPath::SetAttributeValue(std::string_view path, std::string_view name,
                                std::string_view value) {
  return EditAttributeList(path, [&](std::vector<XmlAttribute>& attributes) {
    auto it = FindAttribute(attributes, name);
    if (it == attributes.end()) return false;
    it->value = value;
    return true;
  });
}

std::string XmlPath::RootName(bool* found) const {
  const XmlNode* root = document_.NodeAt(0);
  // The flag is what tells an empty document from a root whose name is empty, as both return "".
  if (found != nullptr) *found = root != nullptr;
  return root == nullptr ? std::string() : root->name;
}

int XmlPath::ChildCount(std::string_view path, bool* found) const {
  const XmlNode* node = document_.FindNode(path);
  if (found != nullptr) *found = node != nullptr;
  return node == nullptr ? 0 : static_cast<int>(node->children.size());
}

int XmlPath::AttributeCount(std::string_view path, bool* found) const {
  const XmlNode* node = document_.FindNode(path);
  if (found != nullptr) *found = node != nullptr;
  return node == nullptr ? 0 : static_cast<int>(node->attributes.size());
}

std::string XmlPath::ToText() const { return document_.ToText(); }

std::string XmlPath::ToBytes() const { return Utf8ToGbk(document_.ToText()); }

XmlDocument XmlPath::GetDocument() const { return document_; }

void XmlPath::SetDocument(const XmlDocument& document) { document_ = document; }

}  // namespace corvane
