// OpenCL set-up, error lines, source instantiation and GPU slicing.
#include <gtest/gtest.h>

#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer_gpu_fixture.h"

namespace {

// Each row traces one call. In "%%00", "%0" matches only at offset 1, giving "%10". "aaa" takes
// the leftmost non-overlapping "aa", giving "ba". Replaced text is skipped, so "aXa" stops at
// "aaXaa".
TEST(replace_all_test, replaces_left_to_right_without_rescanning) {
  struct row {
    std::string text, pattern, replacement, expected;
  } rows[] = {
      {"distmap%0%1%2", "%0", "1", "distmap1%1%2"},
      {"%0%0", "%0", "0", "00"},
      {"aXa", "a", "aa", "aaXaa"},  // inserted text is never scanned again
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},       // an empty pattern changes nothing
      {"%%00", "%0", "1", "%10"},
  };
  for (const row& r : rows) {
    std::string text = r.text;
    replace_all(text, r.pattern, r.replacement);
    EXPECT_EQ(text, r.expected) << r.text;
  }
}

// A code with a known OpenCL name gets that name before the colon. -25 and -1001 have no name, so
// their lines begin at "Error". The names asserted below cover -1 to -19 and -30 to -68. The loop
// checks codes just outside those runs, plus 0 and 1, and expects null for each.
TEST(cl_error_line_test, names_opencl_codes_and_leaves_others_bare) {
  EXPECT_EQ(cl_error_line(-5, "distmap_work", "clFinish"),
            "CL_OUT_OF_RESOURCES:Error (-5) calling clFinish from distmap_work.");
  EXPECT_EQ(cl_error_line(-25, "compile", "clBuildProgram"),
            "Error (-25) calling clBuildProgram from compile.");
  EXPECT_EQ(cl_error_line(-1001, "compile", "clGetPlatformIDs(0)"),
            "Error (-1001) calling clGetPlatformIDs(0) from compile.");
  EXPECT_STREQ(cl_error_name(-1), "CL_DEVICE_NOT_FOUND");
  EXPECT_STREQ(cl_error_name(-19), "CL_KERNEL_ARG_INFO_NOT_AVAILABLE");
  EXPECT_STREQ(cl_error_name(-30), "CL_INVALID_VALUE");
  EXPECT_STREQ(cl_error_name(-61), "CL_INVALID_BUFFER_SIZE");
  EXPECT_STREQ(cl_error_name(-68), "CL_INVALID_DEVICE_PARTITION_COUNT");
  for (int code : {0, 1, -20, -29, -69}) EXPECT_EQ(cl_error_name(code), nullptr) << code;
  // report_cl_error must throw rather than return, and the thrown gpu_error carries the same line
  // that cl_error_line builds.
  try {
    report_cl_error(-38, "kill", "clReleaseMemObject");
    FAIL();
  } catch (const gpu_error& e) {
    EXPECT_EQ(e.text(), "CL_INVALID_MEM_OBJECT:Error (-38) calling clReleaseMemObject from kill.");
  }
}

// Each expected slice lists two cell indexes, then a sphere range [start, end) of at most k
// spheres. In these rows each cell index is the first cell whose end exceeds the slice's start or
// end, or the last cell when none does. For example, with ends {4, 8, 12} and k 4, sphere 4 lies
// in cell 1, so the first slice is {0, 1, 0, 4}. A k that is zero, negative or at least the sphere
// count gives one slice of the whole bank. No cells or no spheres give no slices.
TEST(gpu_slices_test, cuts_banks_as_the_cell_ends_say) {
  struct row {
    std::vector<uint32_t> ends;
    uint32_t spheres;
    int32_t k;
    std::vector<gpu_slice> expected;
  } rows[] = {
      {{4, 8, 12}, 12, 4, {{0, 1, 0, 4}, {1, 2, 4, 8}, {2, 2, 8, 12}}},
      {{4, 8, 12}, 12, 0, {{0, 2, 0, 12}}},
      {{4, 8, 12}, 12, -1, {{0, 2, 0, 12}}},
      {{4, 8, 12}, 12, 12, {{0, 2, 0, 12}}},
      {{4, 8, 12}, 12, 100, {{0, 2, 0, 12}}},
      {{3, 7, 12}, 12, 5, {{0, 1, 0, 5}, {1, 2, 5, 10}, {2, 2, 10, 12}}},
      {{12}, 12, 5, {{0, 0, 0, 5}, {0, 0, 5, 10}, {0, 0, 10, 12}}},
      // Cell ends that fall short of the sphere count: the search stops at the last cell.
      {{2, 3}, 10, 4, {{0, 1, 0, 4}, {1, 1, 4, 8}, {1, 1, 8, 10}}},
      {{}, 5, 2, {}},
      {{4}, 0, 2, {}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(plan_gpu_slices(r.ends.data(), static_cast<uint32_t>(r.ends.size()), r.spheres, r.k),
              r.expected)
        << "k=" << r.k << " spheres=" << r.spheres;
  }
}

// Each test sets up state for an 8 by 4 picture against the kernel sources in folder. TearDown
// releases OpenCL even when an assertion ends a test early.
class opencl_setup_test : public ::testing::Test {
 protected:
  void SetUp() override { reset_renderer_state("pic_width 8\npic_height 4\n", folder.file("")); }
  void TearDown() override { release_opencl(); }

  // Runs the set-up and returns the text of the GPU error it raised ("" for none).
  std::string setup_error(int platform, int device, const std::string& background) {
    try {
      // The 3 passed here is the value builds_every_kernel expects back in opencl_state.anim.
      setup_opencl(platform, device, background, 3, param_int("pic_width"), param_int("pic_height"));
    } catch (const gpu_error& e) {
      return e.text();
    }
    return "";
  }

  kernel_folder folder;
};

// With no background file the background kernel must stay null, while every distmap variant, both
// shadow kernels and ghostmap are built.
TEST_F(opencl_setup_test, builds_every_kernel_and_releases_them) {
  ASSERT_EQ(setup_error(0, 0, ""), "");
  for (cl_kernel k : opencl_state.distmap_kernels) EXPECT_NE(k, nullptr);
  EXPECT_NE(opencl_state.shadow_kernels[0], nullptr);
  EXPECT_NE(opencl_state.shadow_kernels[1], nullptr);
  EXPECT_NE(opencl_state.ghostmap_kernel, nullptr);
  EXPECT_EQ(opencl_state.background_kernel, nullptr);
  EXPECT_EQ(opencl_state.anim, 3u);
  // Index 1 is distmap100 (has_reflection only), index 4 distmap001.
  char name[32] = {};
  clGetKernelInfo(opencl_state.distmap_kernels[1], CL_KERNEL_FUNCTION_NAME, sizeof name, name,
                  nullptr);
  EXPECT_STREQ(name, "distmap100");
  // The arguments a variant takes, then the bank's sphere groups.
  cl_uint args = 0;
  clGetKernelInfo(opencl_state.distmap_kernels[0], CL_KERNEL_NUM_ARGS, sizeof args, &args, nullptr);
  EXPECT_EQ(args, 14u);
  clGetKernelInfo(opencl_state.distmap_kernels[7], CL_KERNEL_NUM_ARGS, sizeof args, &args, nullptr);
  EXPECT_EQ(args, 13u);
  clGetKernelInfo(opencl_state.shadow_kernels[0], CL_KERNEL_NUM_ARGS, sizeof args, &args, nullptr);
  EXPECT_EQ(args, 13u);
  // ghostmap: the fourteen arguments of every launch, then the bank's defaults and radius.
  clGetKernelInfo(opencl_state.ghostmap_kernel, CL_KERNEL_NUM_ARGS, sizeof args, &args, nullptr);
  EXPECT_EQ(args, 16u);
  // Release must null the handles, which is why the second call below has nothing left to release.
  release_opencl();
  EXPECT_EQ(opencl_state.program, nullptr);
  EXPECT_EQ(opencl_state.context, nullptr);
  EXPECT_EQ(opencl_state.distmap_kernels[7], nullptr);
  release_opencl();  // a second release finds nothing to release
}

// Expected order: index 0 is a shared source without ghostmap; 1 to 8 are the distmap variants
// with every % placeholder replaced; 9 and 10 are shadow0 and shadow1; 11 is ghostmap; 12 is the
// background, present only when a file is named.
TEST_F(opencl_setup_test, sources_are_instantiated_in_build_order) {
  std::string background = "background_gradient.cl";
  std::vector<std::string> plain = opencl_program_sources(nullptr);
  std::vector<std::string> with_background = opencl_program_sources(&background);
  ASSERT_EQ(plain.size(), 12u);
  ASSERT_EQ(with_background.size(), 13u);
  EXPECT_EQ(plain[0].find("ghostmap"), std::string::npos);
  EXPECT_NE(plain[11].find("__kernel void ghostmap("), std::string::npos);
  for (int v = 0; v < 8; ++v) {
    // KERNEL is __kernel in OpenCL (the macros at the top of raytrace_half.cl).
    EXPECT_NE(plain[1 + v].find("KERNEL void " + distmap_kernel_name(v) + "("), std::string::npos);
    EXPECT_EQ(plain[1 + v].find('%'), std::string::npos);
  }
  EXPECT_NE(plain[9].find("shadow0("), std::string::npos);
  EXPECT_NE(plain[10].find("shadow1("), std::string::npos);
  EXPECT_NE(with_background[12].find("__kernel void background("), std::string::npos);
  // Names spell the flag bits starting from bit 0 on the left, so 4 (bit 2) is distmap001 and 6
  // (bits 1 and 2) is distmap011.
  EXPECT_EQ(distmap_kernel_name(4), "distmap001");
  EXPECT_EQ(distmap_kernel_name(6), "distmap011");
}

TEST_F(opencl_setup_test, background_kernel_is_built_only_when_a_file_is_given) {
  ASSERT_EQ(setup_error(0, 0, "background_gradient.cl"), "");
  EXPECT_NE(opencl_state.background_kernel, nullptr);
  release_opencl();
  EXPECT_EQ(opencl_state.background_kernel, nullptr);
}

TEST_F(opencl_setup_test, real_failures_give_clear_lines) {
  // For a background file that does not exist, the expected line reports -46 from
  // clCreateKernel(3).
  EXPECT_EQ(setup_error(0, 0, "no_such_background.cl"),
            "CL_INVALID_KERNEL_NAME:Error (-46) calling clCreateKernel(3) from compile.");
  // Indexes just past what this machine has.
  cl_uint platforms = 0, devices = 0;
  ASSERT_EQ(clGetPlatformIDs(0, nullptr, &platforms), CL_SUCCESS);
  std::vector<cl_platform_id> ids(platforms);
  ASSERT_EQ(clGetPlatformIDs(platforms, ids.data(), nullptr), CL_SUCCESS);
  ASSERT_EQ(clGetDeviceIDs(ids[0], CL_DEVICE_TYPE_ALL, 0, nullptr, &devices), CL_SUCCESS);
  const std::string p = std::to_string(platforms), d = std::to_string(devices);
  // Platform indexes run from 0, so an index equal to the count is the first one that does not
  // exist. -1 is rejected with the same message.
  EXPECT_EQ(setup_error(static_cast<int>(platforms), 0, ""),
            "OpenCL platform " + p + " does not exist (platforms found: " + p +
                "); check opencl_platform.");
  EXPECT_EQ(setup_error(-1, 0, ""),
            "OpenCL platform -1 does not exist (platforms found: " + p + "); check opencl_platform.");
  // Devices are counted on platform 0, the platform this call selects.
  EXPECT_EQ(setup_error(0, static_cast<int>(devices), ""),
            "OpenCL device " + d + " does not exist on platform 0 (devices found: " + d +
                "); check opencl_device.");
  release_opencl();
}

TEST_F(opencl_setup_test, a_failing_build_reports_its_whole_log) {
  // A long broken source: the log is read whole, not cut at a fixed size.
  std::string source = read_file("raytrace_half.cl");
  // Four hundred broken kernels push the log past 10240 bytes. Both the first and the last
  // undefined name must appear, and the text must be the log itself, not an "Error (...)" line.
  for (int i = 0; i < 400; ++i)
    source += "\n__kernel void broken" + std::to_string(i) + "() { undefined_name_" +
              std::to_string(i) + " = 1; }";
  write_text_file("raytrace_half.cl", source);
  std::string log = setup_error(0, 0, "");
  EXPECT_GT(log.size(), 10240u);
  EXPECT_NE(log.find("undefined_name_0"), std::string::npos);
  EXPECT_NE(log.find("undefined_name_399"), std::string::npos);
  EXPECT_EQ(log.find("Error ("), std::string::npos);
}

TEST_F(opencl_setup_test, a_missing_source_fails_the_build) {
  // With the main source removed, set-up must raise an error and leave the first distmap kernel
  // unbuilt.
  std::filesystem::remove("raytrace_half.cl");
  EXPECT_NE(setup_error(0, 0, ""), "");
  EXPECT_EQ(opencl_state.distmap_kernels[0], nullptr);
}

}  // namespace
