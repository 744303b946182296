#include "text/xml_document.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <utility>

#include "base/ascii_text.h"
#include "base/encoding.h"

namespace corvane {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";
// The name of the element that stands for the document itself at the bottom of the parse stack.
constexpr std::string_view kDocumentElement = "文件";
constexpr int kMarkerAttempts = 100;

bool IsBlankChar(char c) { return IsBlankByte(c, kBlanksAndLineBreaks); }

bool IsBlank(std::string_view s) { return IsBlankText(s, kBlanksAndLineBreaks); }

bool IsClosingNameNoise(char c) { return IsBlankChar(c) || c == '/' || c == '>'; }

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A leading byte-order mark would stand before the first "<" as text no tag can hold.
void DropUtf8ByteOrderMark(std::string& data) {
  if (data.starts_with(kUtf8ByteOrderMark)) data.erase(0, kUtf8ByteOrderMark.size());
}

// True when "encoding", found at encoding_at, stands inside the XML declaration the document
// begins with ("<?xml" after an optional byte-order mark and blanks, up to its "?>").
bool DeclaresEncoding(std::string_view text, size_t encoding_at) {
  if (encoding_at == std::string_view::npos) return false;
  size_t start = text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  while (start < text.size() && IsBlankChar(text[start])) ++start;
  if (!StartsWithIgnoringAsciiCase(text.substr(start), "<?xml")) return false;
  const size_t end = text.find("?>", start);
  return encoding_at > start && encoding_at < end;
}

// The encoding name written after "encoding" (found at encoding_at) and before the next "?>", in
// small letters: blanks and "=" before it are skipped, and it is read between double or single
// quotes (XML allows either; a name in single quotes would otherwise keep them and a UTF-8
// answer would be decoded as GBK) or, unquoted, up to the next blank. Blanks inside the quotes
// are trimmed. Empty when "encoding" or the "?>" after it is missing.
std::string EncodingNameAfter(std::string_view text, size_t encoding_at) {
  if (encoding_at == std::string_view::npos) return {};
  const size_t from = encoding_at + 8;
  const size_t end = text.find("?>", from);
  if (end == std::string_view::npos) return {};
  std::string_view rest = text.substr(from, end - from);
  while (!rest.empty() && (IsBlankChar(rest.front()) || rest.front() == '=')) rest.remove_prefix(1);
  std::string_view value;
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    value = rest.substr(1, rest.find(rest.front(), 1) - 1);  // npos - 1: the rest
  } else {
    value = rest.substr(0, std::min(rest.find_first_of(kBlanksAndLineBreaks), rest.size()));
  }
  return AsciiLowerCopy(TrimBlanks(value, kBlanksAndLineBreaks));
}

// Removes every run of blanks that touches an "=" on either side: the fixpoint of replacing
// " =", "\t=", "\r=", "\n=", "= ", "=\t", "=\r" and "=\n" by "=" until none is left, in one pass.
std::string NormaliseAroundEquals(std::string_view tag) {
  std::string out;
  out.reserve(tag.size());
  for (size_t i = 0; i < tag.size();) {
    if (!IsBlankChar(tag[i])) {
      out.push_back(tag[i++]);
      continue;
    }
    size_t end = i;
    while (end < tag.size() && IsBlankChar(tag[end])) ++end;
    // Neighbours are looked up in the input, not in out, so both runs in "a = b" see the "=" and
    // the result is "a=b". A run that touches no "=" is kept as it stands.
    const bool after_equals = i > 0 && tag[i - 1] == '=';
    const bool before_equals = end < tag.size() && tag[end] == '=';
    if (!after_equals && !before_equals) out.append(tag.substr(i, end - i));
    i = end;
  }
  return out;
}

// Calls `fn(piece)` for each piece of `text` split at spaces outside double quotes.
template <typename Fn>
void ForEachTokenOutsideQuotes(std::string_view text, char separator, Fn fn) {
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == separator && !quoted) {
      fn(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest is handed over even when empty, so "a " gives "a" and "", and empty text gives one
  // empty piece. After an unclosed quote the remainder is one piece. Pieces are views into the
  // text and live only as long as it does.
  fn(text.substr(start));
}

// Reads a number the way atoi does (leading white space, optional sign, leading digits; no
// digits reads as 0). nullopt when the value does not fit an int.
std::optional<int> ReadNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlankByte(s[i], kAsciiWhiteSpace)) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > static_cast<int64_t>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// One generator per thread, so no lock is needed. The clock is mixed into the seed because
// random_device may be deterministic on some implementations.
std::mt19937& MarkerGenerator() {
  thread_local std::mt19937 generator([] {
    std::random_device device;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{device(), device(), static_cast<unsigned>(ticks),
                       static_cast<unsigned>(static_cast<uint64_t>(ticks) >> 32)};
    return std::mt19937(seed);
  }());
  return generator;
}

// Walks a path step by step; the index reached, or -1.
template <typename StepFn>
int WalkPath(std::string_view path, int root, StepFn find_step) {
  if (path.empty()) return -1;
  // A "/" at the end adds no step.
  if (path.back() == '/') path.remove_suffix(1);
  int current = -1;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view step = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    current = find_step(current, step);
    if (current == -1) return -1;
    // find_step answers 0 for the root, but the next step needs the root's real number as its
    // parent. A current of -1 before the first step means that no parent has been chosen yet.
    if (current == 0) current = root;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return current;
}

}  // namespace

std::string XmlDocument::ToText() const {
  std::string text;
  Serialize(0, text);
  return text;
}

void XmlDocument::Serialize(int node, std::string& text) const {
  // Only node 0 overwrites the text and writes the declaration; for another node the subtree is
  // appended to what the text already holds. A root without a name, or no root, leaves the text
  // untouched.
  if (node == 0) {
    if (GetName(0).empty()) return;
    text.assign(kDeclaration);
  }
  const int start = ResolveIndex(node);
  if (CheckNode(start) < 0) return;

  auto open = [&](const XmlNode& n) {
    text += '<';
    text += n.name;
    for (const XmlAttribute& a : n.attributes) {
      text += ' ';
      text += a.name;
      text += "=\"";
      text += a.value;
      text += '"';
    }
    text += '>';
    // Parse would take a "<" in plain text for the start of a tag. Inside a CDATA section it is
    // lifted out by ExtractCData before the tags are read.
    if (n.value.find('<') == std::string::npos) {
      text += n.value;
    } else {
      text += kCDataOpen;
      text += n.value;
      text += kCDataClose;
    }
  };

  // Depth-first with an explicit stack: edited trees may be arbitrarily deep. A simple path holds
  // each node once, so the depth limit only ever cuts a malformed (cyclic) tree short.
  struct Frame {
    int index;
    size_t next_child;
  };
  std::vector<Frame> stack;
  open(nodes_[start - 1]);
  stack.push_back({start, 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const XmlNode& n = nodes_[frame.index - 1];
    if (frame.next_child < n.children.size()) {
      // The position advances before the push below, because push_back may move the stack and
      // leave frame dangling. The node reference n stays valid, as the table does not change here.
      const int child = n.children[frame.next_child++];
      // Child lists of edited trees may name released nodes or numbers outside the table; those
      // are passed over.
      if (CheckNode(child) >= 0 && stack.size() < nodes_.size()) {
        open(nodes_[child - 1]);
        stack.push_back({child, 0});
      }
    } else {
      text += "</";
      text += n.name;
      text += '>';
      stack.pop_back();
    }
  }
}

bool XmlDocument::Load(std::string_view data, bool convert_any, bool quote_aware) {
  Clear();
  std::string copy(data);
  // Conversion comes before the cutting, otherwise the stored sections would stay in the source
  // encoding. GBK second bytes can also equal "]" or "@", which would confuse a search in
  // undecoded text.
  ConvertEncoding(copy, convert_any);
  ExtractCData(copy);
  return Parse(copy, quote_aware);
}

void XmlDocument::Clear() {
  nodes_.clear();
  cdata_.clear();
  marker_.clear();
  root_ = 0;
  left_open_ = false;
  free_list_.clear();
  released_.clear();
}

// released_ is grown only when something is released, so slots beyond its end count as live. For 0
// or a negative index the subtraction wraps to a huge slot, which fails the bounds test.
bool XmlDocument::IsReleased(int index) const {
  const size_t slot = static_cast<size_t>(index) - 1;
  return slot < released_.size() && released_[slot];
}

// Gives -1 for a number that names no live node, 0 for the root and 1 for another node. Callers
// test for at least 0 when the root is welcome and at least 1 when it is not.
int XmlDocument::CheckNode(int index) const {
  if (index <= 0 || static_cast<size_t>(index) > nodes_.size() || IsReleased(index)) return -1;
  return index == root_ ? 0 : 1;
}

// The pointer leads into nodes_, so it must not be kept across AddNode, Clear or Load, which can
// move or drop the table.
const XmlNode* XmlDocument::NodeAt(int index) const {
  index = ResolveIndex(index);
  return CheckNode(index) < 0 ? nullptr : &nodes_[index - 1];
}

bool XmlDocument::GetNode(int index, XmlNode& node) const {
  const XmlNode* n = NodeAt(index);
  // On failure the caller's node is left as it was, unlike in GetNodeByPath.
  if (n == nullptr) return false;
  node = *n;
  return true;
}

int XmlDocument::DeleteNode(int index) {
  index = ResolveIndex(index);
  const int check = CheckNode(index);
  // The root is not deleted and gives 0; a missing node gives -1. A deleted leaf also gives 0,
  // since success returns the number of direct children.
  if (check < 1) return check;
  const int parent = nodes_[index - 1].parent;
  if (parent >= 1 && static_cast<size_t>(parent) <= nodes_.size()) {
    // The node is unlinked before its slot is released. AddNode may hand the slot to another
    // parent later, and a link left here would then show that new node in the old place too.
    std::vector<int>& siblings = nodes_[parent - 1].children;
    auto it = std::find(siblings.begin(), siblings.end(), index);
    if (it != siblings.end()) siblings.erase(it);
  }
  return ReleaseSubtree(index);
}

int XmlDocument::ReleaseSubtree(int index) {
  index = ResolveIndex(index);
  if (CheckNode(index) < 0) return -1;
  if (released_.size() < nodes_.size()) released_.resize(nodes_.size(), false);
  // Pre-order, children in order. A node is released at most once, so this ends on any graph;
  // an already released node's subtree went with it (and its slots may live elsewhere by now).
  std::vector<int> pending{index};
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    if (IsReleased(current)) continue;
    released_[current - 1] = true;
    // For node 3 with leaf children 1 and 2 the free list receives 3, 1, 2. AddNode takes from its
    // front, so reuse follows the same order.
    free_list_.push_back(current);
    const std::vector<int>& children = nodes_[current - 1].children;
    // Pushed in reverse so that the first child is popped first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (CheckNode(*it) >= 0) pending.push_back(*it);
    }
  }
  // Releasing only flags a slot and leaves its contents until reuse, so the child list can still
  // be counted here.
  return static_cast<int>(nodes_[index - 1].children.size());
}

// An empty optional leaves its part of the node unchanged. The move is an offset among the
// siblings, and the node trades places with the one it lands on: in {4, 7, 9}, moving 4 by 2 gives
// {9, 7, 4}. An offset that leads outside the list changes nothing, and the call still returns
// true.
bool XmlDocument::SetNode(int index, const std::optional<std::string>& name,
                          const std::optional<std::string>& value,
                          const std::optional<std::vector<XmlAttribute>>& attributes,
                          std::optional<int> move) {
  index = ResolveIndex(index);
  if (CheckNode(index) < 0) return false;
  XmlNode& node = nodes_[index - 1];
  if (name) node.name = *name;
  if (value) node.value = *value;
  if (attributes) node.attributes = *attributes;
  if (move) {
    const int parent = node.parent != 0 ? node.parent : root_;
    if (parent >= 1 && static_cast<size_t>(parent) <= nodes_.size()) {
      std::vector<int>& siblings = nodes_[parent - 1].children;
      auto it = std::find(siblings.begin(), siblings.end(), index);
      if (it != siblings.end()) {
        const int64_t from = it - siblings.begin();
        // Computed in 64 bits so that a large offset cannot overflow.
        const int64_t to = from + *move;
        if (to >= 0 && to < static_cast<int64_t>(siblings.size())) {
          std::swap(siblings[from], siblings[to]);
        }
      }
    }
  }
  return true;
}

// Without a parent the whole document is dropped and a new one starts with node 1 as its root.
// With a parent the new node becomes its last child, in a recycled slot if there is one and
// otherwise in a new slot at the end of the table.
int XmlDocument::AddNode(std::optional<int> parent) {
  if (!parent) {
    Clear();
    XmlNode root;
    root.index = 1;
    nodes_.push_back(std::move(root));
    root_ = 1;
    return 1;
  }
  const int parent_index = ResolveIndex(*parent);
  if (CheckNode(parent_index) < 0) return -1;
  int index;
  if (!free_list_.empty()) {
    index = free_list_.front();
    free_list_.pop_front();
    // Until this flag is cleared, CheckNode would treat the new node as missing. The slot keeps
    // its number, but the old contents have to be emptied since releasing left them there.
    released_[index - 1] = false;
    XmlNode& reused = nodes_[index - 1];
    reused.name.clear();
    reused.value.clear();
    reused.attributes.clear();
    reused.children.clear();
  } else {
    if (nodes_.size() >= static_cast<size_t>(INT_MAX)) return -1;
    index = static_cast<int>(nodes_.size()) + 1;
    nodes_.emplace_back();
    nodes_.back().index = index;
  }
  // Both nodes are indexed afresh, as emplace_back may have moved the table.
  nodes_[index - 1].parent = parent_index;
  nodes_[parent_index - 1].children.push_back(index);
  return index;
}

int XmlDocument::FindPath(std::string_view path) const {
  const int found = WalkPath(
      path, root_, [this](int parent, std::string_view step) { return FindStep(parent, step); });
  // A final "@#n" step is returned by FindStep unchecked, and a child list may name a released
  // node, so the result is tested here.
  return CheckNode(found) >= 0 ? found : -1;
}

const XmlNode* XmlDocument::FindNode(std::string_view path) const {
  const int found = FindPath(path);
  return found < 1 ? nullptr : &nodes_[found - 1];
}

// Builds a path that FindPath understands, from positions rather than names. If root 3 has the
// children {1, 2}, node 2 gives "@1/@2".
std::string XmlDocument::PathOf(int index) const {
  if (index == 0 || index == root_) return "@1";
  if (CheckNode(index) < 0) return "";
  std::vector<size_t> positions;
  int current = index;
  // Parent links of an edited tree may point anywhere; a walk longer than the table is a loop.
  while (current != root_ && positions.size() < nodes_.size()) {
    const int parent = nodes_[current - 1].parent;
    if (parent < 1 || static_cast<size_t>(parent) > nodes_.size()) break;
    const std::vector<int>& siblings = nodes_[parent - 1].children;
    auto it = std::find(siblings.begin(), siblings.end(), current);
    // A parent that does not list the node yields position 0, a step that FindStep rejects below
    // the root.
    positions.push_back(it == siblings.end() ? 0 : static_cast<size_t>(it - siblings.begin()) + 1);
    current = parent;
  }
  std::string path = "@1";
  // Positions were gathered from the node upwards, so they are written backwards.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    path += "/@";
    path += std::to_string(*it);
  }
  return path;
}

bool XmlDocument::GetNodeByPath(std::string_view path, XmlNode& node) const {
  // These two are emptied even when the path leads nowhere; name and value then keep what the
  // caller had.
  node.attributes.clear();
  node.children.clear();
  const XmlNode* found = FindNode(path);
  if (found == nullptr) return false;
  node = *found;
  return true;
}

// The text is input and output at once: it is read and emptied first, and only ">" fills it again,
// with the current attributes. "+" appends without looking for equal names, "-" removes by name,
// "%" changes values of names already present and adds none, and "<" replaces the whole list.
// Another operation changes no attribute.
void XmlDocument::EditAttributes(std::vector<XmlAttribute>& attributes, std::string_view operation,
                                 std::string& text) {
  const std::string normalised = NormaliseAroundEquals(text);
  text.clear();

  std::vector<XmlAttribute> parsed;
  std::vector<std::string_view> pieces;
  // The pieces are views into normalised, which therefore has to outlive them.
  ForEachTokenOutsideQuotes(normalised, ' ',
                            [&](std::string_view piece) { pieces.push_back(piece); });
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string piece(pieces[i]);
    if (i + 1 == pieces.size()) std::erase_if(piece, IsBlankChar);
    const size_t eq = piece.find('=');
    // A piece without "=" is no attribute and is skipped, whereas ParseTag fails on one.
    if (eq == std::string::npos) continue;
    parsed.push_back({piece.substr(0, eq), piece.substr(eq + 1)});
  }

  if (operation == "+") {
    attributes.insert(attributes.end(), parsed.begin(), parsed.end());
  } else if (operation == "-") {
    std::erase_if(attributes, [&](const XmlAttribute& a) {
      return std::any_of(parsed.begin(), parsed.end(),
                         [&](const XmlAttribute& p) { return p.name == a.name; });
    });
  } else if (operation == "%") {
    for (const XmlAttribute& p : parsed) {
      for (XmlAttribute& a : attributes) {
        if (a.name == p.name) a.value = p.value;
      }
    }
  } else if (operation == ">") {
    for (const XmlAttribute& a : attributes) {
      text += ' ';
      text += a.name;
      text += "=\"";
      text += a.value;
      text += '"';
    }
  } else if (operation == "<") {
    attributes = std::move(parsed);
  }
}

// A step is "@#n" for a node number, "@n" for the nth child counted from 1, or a name, for which
// the first matching child wins. With a parent of -1 the walk is at its start, where "@1" and a
// name can match only the root. The result is 0 for the root in these cases and -1 for no match.
int XmlDocument::FindStep(int parent, std::string_view step) const {
  const XmlNode* parent_node = nullptr;
  if (parent != -1) {
    parent_node = NodeAt(parent);
    if (parent_node == nullptr) return -1;
  }
  if (!step.empty() && step[0] == '@') {
    if (step.size() >= 2 && step[1] == '#') {
      const std::optional<int> n = ReadNumber(step.substr(2));
      if (!n || *n < 0) return -1;
      // ReadNumber gives 0 for missing digits as well, so "@#" and "@#x" arrive here; only the
      // exact text "@#0" means the root.
      if (*n == 0) return step == "@#0" ? 0 : -1;
      return *n;
    }
    if (step.size() == 1) return -1;
    const std::optional<int> n = ReadNumber(step.substr(1));
    if (!n) return -1;
    if (parent_node == nullptr) return *n == 1 ? 0 : -1;
    if (*n < 1 || static_cast<size_t>(*n) > parent_node->children.size()) return -1;
    return parent_node->children[*n - 1];
  }
  if (parent_node == nullptr) {
    const XmlNode* root = NodeAt(0);
    return root != nullptr && root->name == step ? 0 : -1;
  }
  for (int child : parent_node->children) {
    // The range test protects the table access that follows it.
    if (child >= 1 && static_cast<size_t>(child) <= nodes_.size() &&
        nodes_[child - 1].name == step) {
      return child;
    }
  }
  return -1;
}

std::string XmlDocument::GetName(int index) const {
  // Serialize relies on the empty result for a missing node to recognise an empty document.
  const XmlNode* n = NodeAt(index);
  return n == nullptr ? std::string() : n->name;
}

// Returns the number of sections cut out. With marker "@KQ" the first section, holding x<y, leaves
// "@KQ,1." in the text and goes to cdata_[0], so its "<" cannot reach the tag parser.
int XmlDocument::ExtractCData(std::string& data) {
  cdata_.clear();
  marker_ = MakeMarker(data);
  // Without a marker nothing could be put back, so nothing is cut out.
  if (marker_.empty()) return 0;
  size_t open = data.find(kCDataOpen);
  if (open == std::string::npos) return 0;

  std::string out;
  out.reserve(data.size());
  size_t copied = 0;
  int count = 0;
  while (open != std::string::npos) {
    const size_t close = data.find(kCDataClose, open + kCDataOpen.size());
    if (close == std::string::npos) break;  // no end: the section stays as it is
    out.append(data, copied, open - copied);
    const size_t content = open + kCDataOpen.size();
    cdata_.push_back(data.substr(content, close - content));
    ++count;
    out += marker_;
    out += ',';
    out += std::to_string(count);
    // The dot ends the number, so digits that follow the section cannot run into it.
    out += '.';
    copied = close + kCDataClose.size();
    // The search resumes behind the close, so an opening sequence inside a section is plain
    // content.
    open = data.find(kCDataOpen, copied);
  }
  out.append(data, copied, std::string::npos);
  data = std::move(out);
  return count;
}

bool XmlDocument::Parse(std::string_view data, bool quote_aware) {
  nodes_.clear();
  free_list_.clear();
  released_.clear();
  root_ = 0;
  left_open_ = false;

  // open.front() stands for the document; the elements whose start tags have been read sit
  // above it.
  std::vector<XmlNode> open(1);
  open.front().name = kDocumentElement;
  int last = 0;
  std::string closing_name;
  bool quoted = false;
  size_t start = 0;
  bool ok = true;

  while (ok) {
    size_t end = start;
    if (quote_aware) {
      while (end < data.size() && (data[end] != '<' || quoted)) {
        if (data[end] == '"') quoted = !quoted;
        ++end;
      }
    } else {
      end = std::min(data.find('<', start), data.size());
    }
    const std::string_view chunk = data.substr(start, end - start);

    if (!chunk.empty() && chunk[0] != '?' && chunk[0] != '!' && !IsBlank(chunk)) {
      const size_t gt = chunk.rfind('>');
      const bool closing = chunk[0] == '/';
      const bool empty_element = gt != std::string_view::npos && gt > 0 && chunk[gt - 1] == '/';
      if (gt == std::string_view::npos || (closing && empty_element) || last == INT_MAX) {
        ok = false;
      } else if (closing) {
        ClosingName(chunk, closing_name);
        if (open.size() < 2 || closing_name != open.back().name) {
          ok = false;
        } else {
          const int n = last + 1;
          XmlNode node = std::move(open.back());
          open.pop_back();
          open.back().children.push_back(n);
          node.index = n;
          for (int child : node.children) nodes_[child - 1].parent = n;
          if (IsBlank(node.value)) node.value.clear();
          nodes_.push_back(std::move(node));
          last = n;
        }
      } else {
        XmlNode node;
        if (!ParseTag(chunk, gt, node, !empty_element)) {
          ok = false;
        } else if (empty_element) {
          const int n = last + 1;
          open.back().children.push_back(n);
          node.index = n;
          nodes_.push_back(std::move(node));
          last = n;
        } else {
          open.push_back(std::move(node));
        }
      }
    }
    if (end >= data.size()) break;
    start = end + 1;
  }

  if (!ok) {
    Clear();
    return false;
  }
  root_ = last;
  left_open_ = open.size() > 1;
  return true;
}

// Unlike the callback version it copies the pieces, so they do not depend on the data afterwards.
void XmlDocument::SplitOutsideQuotes(std::string_view data, char separator,
                                     std::vector<std::string>& pieces) {
  pieces.clear();
  ForEachTokenOutsideQuotes(data, separator,
                            [&](std::string_view piece) { pieces.emplace_back(piece); });
}

bool XmlDocument::ClosingName(std::string_view chunk, std::string& name) {
  name.clear();
  // Blanks, "/" and ">" are dropped wherever they stand, so "/b >" gives "b".
  for (char c : chunk) {
    if (!IsClosingNameNoise(c)) name.push_back(c);
  }
  return true;
}

// Reads a start tag without its "<": item id = "7" n="a b" gives the name item and the attributes
// id with 7 and n with a b. The result is false when a later token has no "=".
bool XmlDocument::ParseTag(std::string_view chunk, size_t last_gt, XmlNode& node,
                           bool with_text) const {
  node.name.clear();
  node.value.clear();
  node.attributes.clear();
  node.children.clear();

  // Blanks around "=" go before the split, since id = "7" would otherwise fall into three tokens
  // and fail for want of an "=".
  std::string tag = NormaliseAroundEquals(chunk.substr(0, std::min(last_gt, chunk.size())));
  // An empty-element tag's "/" becomes a token of its own, which names no attribute.
  if (!tag.empty() && tag.back() == '/') tag.pop_back();

  bool ok = true;
  bool first = true;
  bool seen_non_blank = false;
  ForEachTokenOutsideQuotes(tag, ' ', [&](std::string_view token) {
    // The splitter cannot be stopped from here, so the tokens after a failure are ignored.
    if (!ok) return;
    const bool blank = IsBlank(token);
    if (first) {
      node.name = token;
      first = false;
      seen_non_blank = !blank;
      return;
    }
    if (blank) return;
    if (!seen_non_blank) {  // the first non-blank token never is an attribute
      seen_non_blank = true;
      return;
    }
    std::string bare(token);
    std::erase_if(bare, IsBlankChar);
    if (bare == "/") return;
    // The first "=" divides name and value, so u="a=b" keeps a=b as its value.
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos) {
      ok = false;
      return;
    }
    XmlAttribute attribute{std::string(token.substr(0, eq)), std::string(token.substr(eq + 1))};
    std::erase(attribute.value, '"');
    node.attributes.push_back(std::move(attribute));
  });
  if (!ok) return false;

  // Text directly behind the start tag becomes the value, with a CDATA mark in it resolved. The
  // comparison also covers a last_gt of npos.
  if (with_text && last_gt < chunk.size()) node.value = RestoreCData(chunk.substr(last_gt + 1));
  return true;
}

// Picks "@" plus random capitals that do not occur in the data, so a mark cannot be confused with
// real text. After kMarkerAttempts misses it returns an empty string, and ExtractCData then leaves
// the sections in place. With a count of zero or less the candidate is a bare "@", which works
// only if the data holds none.
std::string XmlDocument::MakeMarker(std::string_view data, int letter_count) {
  const size_t letters = letter_count > 0 ? static_cast<size_t>(letter_count) : 0;
  // Every "@" followed by `letters` capital letters that occurs in the data, collected once so
  // that each attempt costs no search.
  std::unordered_set<std::string_view> taken;
  for (size_t at = data.find('@'); at != std::string_view::npos; at = data.find('@', at + 1)) {
    // Later "@" signs have even fewer bytes behind them, so the scan can end.
    if (data.size() - at - 1 < letters) break;
    const std::string_view word = data.substr(at + 1, letters);
    if (std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
      taken.insert(word);
    }
  }
  std::mt19937& generator = MarkerGenerator();
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string candidate;
  for (int attempt = 0; attempt < kMarkerAttempts; ++attempt) {
    candidate.assign(1, '@');
    for (size_t i = 0; i < letters; ++i) candidate.push_back(static_cast<char>(letter(generator)));
    if (!taken.contains(std::string_view(candidate).substr(1))) return candidate;
  }
  return "";
}

// The whole text, blanks around the mark included, gives way to the section that its first mark
// names. With marker "@KQ", "@KQ,2." has number_start 4 and dot 5, reads 2 and returns cdata_[1].
// Text without a usable mark comes back unchanged.
std::string XmlDocument::RestoreCData(std::string_view data) const {
  if (marker_.empty()) return std::string(data);
  const size_t at = data.find(marker_);
  if (at == std::string_view::npos) return std::string(data);
  const size_t dot = data.find('.', at);
  const size_t number_start = at + marker_.size() + 1;  // after the marker and its ","
  // A dot before the number would make the length below wrap around.
  if (dot == std::string_view::npos || dot < number_start) return std::string(data);
  const std::optional<int> n = ReadNumber(data.substr(number_start, dot - number_start));
  if (!n || *n < 1 || static_cast<size_t>(*n) > cdata_.size()) return std::string(data);
  return cdata_[*n - 1];
}

bool XmlDocument::ConvertEncoding(std::string& data, bool convert_any) {
  const std::string_view text(data.data(), std::min(data.find('\0'), data.size()));
  const size_t at = FindIgnoringAsciiCase(text, "encoding");
  const std::string name = EncodingNameAfter(text, at);
  if (name != "gb2312" && (name == "utf-8" || convert_any)) {
    // Answers are nearly always well-formed: checking is much cheaper than rebuilding.
    if (IsValidUtf8(text)) {
      data.resize(text.size());
    } else {
      data = SanitizeUtf8(text);
    }
    DropUtf8ByteOrderMark(data);
    return true;
  }
  // Only a document whose own declaration names an encoding is decoded from GBK as declared;
  // an undeclared one (the word "encoding" may still stand in its text) is GBK unless it is
  // valid UTF-8 as it stands.
  if (DeclaresEncoding(text, at) || !IsValidUtf8(data)) {
    data = GbkToUtf8(data);
  } else {
    DropUtf8ByteOrderMark(data);
  }
  return false;
}

// Counts slots, released ones included, so it is the highest number in use rather than the number
// of live nodes.
int XmlDocument::NodeCount() const { return static_cast<int>(nodes_.size()); }

}  // namespace corvane
