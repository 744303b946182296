// The XML answer loader against pugixml on the same bytes. Run with
//   build/release/bench/corvane_bench --benchmark_filter=Item
// and compare the bytes_per_second columns.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "item_answer.h"
#include "text/xml_path.h"

namespace corvane::bench {
namespace {

constexpr int kSkus = 10;

const std::string& Answer() {
  static const std::string answer = TypicalItemAnswer(kSkus);
  return answer;
}

const std::vector<std::string>& Paths() {
  static const std::vector<std::string> paths = CopyJobPaths(kSkus, 5, 4);
  return paths;
}

// Corvane: load the answer, then read every field as the copy job does.
void BM_ItemAnswerXmlPath(benchmark::State& state) {
  const std::string& answer = Answer();
  for (auto _ : state) {
    XmlPath xml;
    benchmark::DoNotOptimize(xml.Load(answer));
    int counts = xml.ChildCount("item_get_response/item/skus") +
                 xml.ChildCount("item_get_response/item/item_imgs") +
                 xml.ChildCount("item_get_response/item/prop_imgs");
    benchmark::DoNotOptimize(counts);
    size_t total = 0;
    for (const std::string& path : Paths()) total += xml.GetValue(path).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ItemAnswerXmlPath);

// The same path grammar over a pugixml tree: name steps take the first child of that name,
// "@N" steps the N-th child ("@1" at the top is the root).
pugi::xml_node Walk(const pugi::xml_document& doc, const std::string& path) {
  pugi::xml_node node;
  size_t start = 0;
  bool top = true;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string step = path.substr(start, slash - start);
    start = slash + 1;
    if (top) {
      node = doc.document_element();
      if (step != "@1" && step != node.name()) return pugi::xml_node();
      top = false;
      continue;
    }
    if (!step.empty() && step[0] == '@') {
      int n = std::atoi(step.c_str() + 1);
      pugi::xml_node child = node.first_child();
      while (child && (child.type() != pugi::node_element || --n > 0)) {
        child = child.next_sibling();
      }
      node = child;
    } else {
      node = node.child(step.c_str());
    }
    if (!node) return node;
  }
  return node;
}

// pugixml parsing the same bytes (entities decoded, which Corvane's loader leaves alone).
void BM_ItemAnswerPugixmlParse(benchmark::State& state) {
  const std::string& answer = Answer();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(answer.data(), answer.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ItemAnswerPugixmlParse);

// pugixml parsing and then reading every field the copy job reads.
void BM_ItemAnswerPugixmlParseAndRead(benchmark::State& state) {
  const std::string& answer = Answer();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(answer.data(), answer.size()));
    size_t total = 0;
    for (const std::string& path : Paths()) {
      total += std::string(Walk(doc, path).child_value()).size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ItemAnswerPugixmlParseAndRead);

// Loader scaling: a 5 MB answer, 100,000 sibling elements, 10,000 nested elements.
std::string LargeInput(int kind) {
  std::string data = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  if (kind == 0) {
    const std::string answer = TypicalItemAnswer(20, 5 * 1024 * 1024);
    return answer;
  }
  if (kind == 1) {
    data += "<list>";
    for (int i = 0; i < 100000; ++i) data += "<v a=\"" + std::to_string(i) + "\">x</v>";
    return data + "</list>";
  }
  for (int i = 0; i < 10000; ++i) data += "<n>";
  for (int i = 0; i < 10000; ++i) data += "</n>";
  return data;
}

void BM_LoadLarge(benchmark::State& state) {
  const std::string data = LargeInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    XmlPath xml;
    benchmark::DoNotOptimize(xml.Load(data));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetLabel(state.range(0) == 0   ? "5 MB answer"
                 : state.range(0) == 1 ? "100k siblings"
                                       : "10k nested");
}
BENCHMARK(BM_LoadLarge)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
