// Writes the hand-cut seed images of the loader fuzzer into the folder given as the argument:
// the sample DLL for x86-64 and for i386, and one with an export table only.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui/loader/sample_image.h"

namespace {

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::ui::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_loader_corpus DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  PeImageBuilder exports_only(true, kMachineAmd64);
  const std::uint32_t rdata = exports_only.AddSection(".rdata", kReadOnly);
  exports_only.AddExports(rdata, {{"SkinH_AttachRes", rdata}, {"SkinH_AdjustHSV", rdata + 4}});
  const bool ok =
      Write(dir + "/handcut_pe32plus.dll", SampleImage(true, kMachineAmd64, 0x180000000).Build()) &&
      Write(dir + "/handcut_pe32_i386.dll", SampleImage(false, kMachineI386, 0x10000000).Build()) &&
      Write(dir + "/handcut_exports_only.dll", exports_only.Build());
  return ok ? 0 : 1;
}
