// kernel.ptx against the host's launches: the driver copies each argument by
// the size the module declares and never checks what the host passed, so a
// parameter added, dropped or resized on one side only reads garbage on a GPU.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "renderer/gpu/cuda_passes.h"
#include "test_support.h"

namespace {

// Bytes of one ".param" declaration: the width of its type (".u64", ".f32",
// ".b8", ...) times the element count of a trailing "[n]".
std::size_t ptx_param_bytes(const std::string& declaration) {
  static const std::regex type(R"(\.[usbf](8|16|32|64)\b)");
  static const std::regex array(R"(\[(\d+)\])");
  std::smatch m;
  if (!std::regex_search(declaration, m, type)) return 0;
  const std::size_t width = std::stoul(m[1]) / 8;
  if (!std::regex_search(declaration, m, array)) return width;
  return width * std::stoul(m[1]);
}

// Byte sizes of the parameters of entry `name`, in order; none when the
// module has no such entry.
std::optional<std::vector<std::size_t>> ptx_entry_param_sizes(const std::string& ptx,
                                                              const std::string& name) {
  const std::string head = ".entry " + name + "(";
  const std::size_t start = ptx.find(head);
  if (start == std::string::npos) return std::nullopt;
  std::vector<std::size_t> sizes;
  const std::size_t open = start + head.size();
  const std::string list = ptx.substr(open, ptx.find(')', open) - open);
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string declaration = list.substr(from, comma - from);
    if (declaration.find(".param") != std::string::npos)
      sizes.push_back(ptx_param_bytes(declaration));
    from = comma + 1;
  }
  return sizes;
}

#ifdef KERNEL_PTX_PATH
const char* const kernel_ptx_path = KERNEL_PTX_PATH;
#else
const char* const kernel_ptx_path = nullptr;
#endif

struct kernel_case {
  const char* name;
  std::vector<std::size_t> host_sizes;
};

TEST(KernelModuleParameters, EveryEntryTakesWhatTheHostPasses) {
  if (!kernel_ptx_path) GTEST_SKIP() << "kernel.ptx was not built (no nvcc found)";
  const std::string ptx = read_file(kernel_ptx_path);
  ASSERT_FALSE(ptx.empty()) << kernel_ptx_path;
  // distmapXYZ serves banks whose flag bits 0, 1, 2 are X, Y, Z.
  const kernel_case cases[] = {
      {"distmap000", cuda_distmap_argument_sizes(0)},
      {"distmap100", cuda_distmap_argument_sizes(1)},
      {"distmap010", cuda_distmap_argument_sizes(2)},
      {"distmap110", cuda_distmap_argument_sizes(3)},
      {"distmap001", cuda_distmap_argument_sizes(4)},
      {"distmap101", cuda_distmap_argument_sizes(5)},
      {"distmap011", cuda_distmap_argument_sizes(6)},
      {"distmap111", cuda_distmap_argument_sizes(7)},
      {"shadow0", cuda_shadow_argument_sizes(false)},
      {"shadow1", cuda_shadow_argument_sizes(true)},
  };
  for (const kernel_case& c : cases) {
    const auto module_sizes = ptx_entry_param_sizes(ptx, c.name);
    ASSERT_TRUE(module_sizes) << c.name << " is not an entry of kernel.ptx";
    EXPECT_EQ(*module_sizes, c.host_sizes) << c.name << ": parameter sizes in kernel.ptx (left) "
                                          << "and the host's launch arguments (right)";
  }
}

}  // namespace
