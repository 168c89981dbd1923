// The CUDA back end through the tests' stand-in driver, which runs the same
// kernel text compiled as C++: records byte for byte equal to the OpenCL
// passes', the CUDA slice rule, and the error lines of failing driver calls.
#include <gtest/gtest.h>

#include <cstring>

#include "cuda_stand_in_for_tests.h"
#include "renderer/config/fatal_text.h"
#include "renderer/gpu/cuda_passes.h"
#include "renderer/gpu/cuda_setup.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer/gpu/opencl_shadow_pass.h"
#include "renderer_gpu_fixture.h"

namespace {

// Each case gives the cell end offsets, a slice size k and the wanted slices, each as two cell
// indexes and then the sphere range it covers. With ends {4, 8, 12} and k 4, the cut at 4 falls
// exactly on cell 0's end, so the slice [4, 8) still starts at cell 0 and [8, 12) at cell 1. With
// ends {3, 7, 12} and k 5 no cut is exact and no shift happens. A k of zero, below zero, or at or
// past the sphere count gives one slice over the whole bank.
TEST(cuda_slices, cut_one_cell_earlier_at_exact_boundaries) {
  struct slice_case {
    std::vector<uint32_t> ends;
    int32_t k;
    std::vector<gpu_slice> want;
  };
  const std::vector<slice_case> cases = {
      {{4, 8, 12}, 4, {{0, 0, 0, 4}, {0, 1, 4, 8}, {1, 2, 8, 12}}},
      {{3, 7, 12}, 5, {{0, 1, 0, 5}, {1, 2, 5, 10}, {2, 2, 10, 12}}},
      {{4, 8, 12}, 0, {{0, 2, 0, 12}}},
      {{4, 8, 12}, -1, {{0, 2, 0, 12}}},
      {{4, 8, 12}, INT32_MIN, {{0, 2, 0, 12}}},
      {{4, 8, 12}, 12, {{0, 2, 0, 12}}},
      {{4, 12, 12}, 12, {{0, 1, 0, 12}}},
      {{4, 8, 12}, 100, {{0, 2, 0, 12}}},
      {{4, 8, 12}, INT32_MAX, {{0, 2, 0, 12}}},
      // Cell ends short of the sphere count: the search stops at the last cell.
      {{2, 3}, 4, {{0, 1, 0, 4}, {1, 1, 4, 8}, {1, 1, 8, 10}}},
  };
  for (const slice_case& c : cases) {
    // Three-cell cases end at 12, their sphere count; the two-cell case has 10 spheres beyond a
    // last end of 3, so its later slices stay at cell 1.
    const uint32_t spheres = c.ends.size() == 2 ? 10 : 12;
    EXPECT_EQ(plan_cuda_slices(c.ends.data(), static_cast<uint32_t>(c.ends.size()), spheres, c.k),
              c.want)
        << "k " << c.k;
  }
  const uint32_t ends[] = {4, 8, 12};
  // Zero cells or zero spheres give no slices at all.
  EXPECT_TRUE(plan_cuda_slices(ends, 0, 12, 4).empty());
  EXPECT_TRUE(plan_cuda_slices(ends, 3, 0, 4).empty());
}

// The grid is the count divided by 256 and rounded up: 1000 gives 3.9 and so 4, 1024 gives exactly
// 4, 1025 gives 5, and 1 still needs one block.
TEST(cuda_slices, launch_geometry) {
  EXPECT_EQ(cuda_block_size, 256u);
  EXPECT_EQ(cuda_grid_size(1000), 4u);
  EXPECT_EQ(cuda_grid_size(1024), 4u);
  EXPECT_EQ(cuda_grid_size(1025), 5u);
  EXPECT_EQ(cuda_grid_size(1), 1u);
}

// Each test gets a 48 by 40 picture and a CUDA module in the kernel folder. TearDown drops the
// OpenCL buffers, the OpenCL set-up and the renderer globals, so no test sees another's state.
class cuda_pass_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_renderer_state("pic_width 48\npic_height 40\n", folder.file(""));
    // Later tests remove and rewrite kernel.ptx, then call this again to bring the module back.
    put_cuda_module(folder.file(""));
  }
  void TearDown() override {
    release_cl_buffers();
    release_opencl();
    reset_renderer_globals();
  }

  void start(const std::string& list_text) {
    write_text_file("banks.txt", list_text);
    ASSERT_EQ(open_banks("banks.txt"), 0);
  }

  // The OpenCL buffers are made for these rays and released after the pass, so every call starts
  // from empty buffers; the CUDA helper below needs no such set-up.
  int cl_distance(test_rays& rays, int32_t k) {
    clear_cl_buffers();
    create_image_buffers(rays.directions.data(), rays.hits.data(), rays.origins.data(), rays.width,
                         rays.height);
    int r = cl_distmap_pass(rays.hits.data(), k, rays.directions.data(), rays.origins.data(),
                            rays.width, rays.height, 0);
    release_cl_buffers();
    return r;
  }
  int cuda_distance(test_rays& rays, int32_t k) {
    return cuda_distmap_pass(rays.hits.data(), k, rays.directions.data(), rays.origins.data(),
                             rays.width, rays.height, 0);
  }

  // Runs `call` and returns what it printed.
  template <typename F>
  std::string printed_by(F call) {
    ::testing::internal::CaptureStdout();
    call();
    return ::testing::internal::GetCapturedStdout();
  }

  // Tests arm failing driver calls through fail and disarm them with clear_controls.
  stand_in_driver_environment driver;
  kernel_folder folder;
};

// Builds one shadow point per ray that hit, at origin plus distance times direction, then appends
// one point that has mask bit 4 set in advance.
std::vector<shadow_point> hit_points(const test_rays& rays) {
  std::vector<shadow_point> points;
  for (size_t p = 0; p < rays.hits.size(); ++p) {
    const hit_record& h = rays.hits[p];
    if (h.state != ray_hit) continue;
    shadow_point s{0, {}};
    for (int a = 0; a < 3; ++a)
      s.point[a] = (&rays.origins[p].x)[a] + (h.distance * (&rays.directions[p].x)[a]) * 0.99999f;
    points.push_back(s);
  }
  points.push_back({1u << 2, {2.0f, 2.0f, -2.0f}});  // a bit set before stays set
  return points;
}

TEST_F(cuda_pass_test, records_equal_the_opencl_passes_for_every_flag_combination_and_slicing) {
  light_sample lights[5] = {};
  const float positions[5][3] = {{1.5f, 2.0f, -2.5f}, {-2.0f, 0.3f, -1.0f}, {0.0f, 0.0f, 3.0f},
                                 {0.1f, 0.0f, 0.05f}, {-0.3f, -0.1f, 0.2f}};
  // Twelve bytes are the three floats of each light position.
  for (int l = 0; l < 5; ++l) std::memcpy(lights[l].position, positions[l], 12);
  for (uint32_t flags = 0; flags < 8; ++flags) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    std::vector<test_cell> cells;
    for (int c = 0; c < 12; ++c)
      cells.push_back(make_cluster(-0.5f + 0.09f * c, (c % 4) * 0.15f - 0.25f, (c % 3) * 0.2f,
                                   4 + (c * 7) % 23, 40 + c + flags));
    const int32_t count = static_cast<int32_t>(write_test_bank("a.bin", cells, flags).size());
    start("a.bin\n");
    setup_opencl(0, 0, "", 0, 48, 40);
    init_cuda();
    // Every slicing case for two flag combinations; whole banks and one cut for the rest.
    std::vector<int32_t> slicings = {0, 37};
    // Zero means the whole bank and 37 means one cut; for flags 0 and 7 the list adds 9, one below
    // the returned count, the count itself and a negative value, which the slice rule treats as
    // the whole bank.
    if (flags == 0 || flags == 7) slicings.insert(slicings.end(), {9, count - 1, count, -3});
    for (int32_t k : slicings) {
      // From outside the bank, and from among its spheres (rays in every direction).
      for (int camera = 0; camera < 2; ++camera) {
        SCOPED_TRACE("cl_iter " + std::to_string(k) + " camera " + std::to_string(camera));
        test_rays cl = camera ? test_rays(48, 40, 0.05f, 0.02f, 0.1f, 0.05f)
                              : test_rays(48, 40, 0.0f, 0.0f, -3.0f, 0.01f);
        // Both passes start from identical copies, so any byte that differs comes from the back
        // ends.
        test_rays cu = cl;
        ASSERT_EQ(cl_distance(cl, k), 0);
        ASSERT_EQ(cuda_distance(cu, k), 0);
        // Whole records are compared byte for byte, 48 bytes each.
        EXPECT_EQ(std::memcmp(cl.hits.data(), cu.hits.data(), cl.hits.size() * 48), 0);
        std::vector<shadow_point> cl_points = hit_points(cl);
        // The CUDA points are copied before either shadow pass runs, so both start with the same
        // masks, including the preset bit.
        std::vector<shadow_point> cu_points = cl_points;
        const int32_t n = static_cast<int32_t>(cl_points.size());
        ASSERT_EQ(cl_shadow_pass(cl_points.data(), k, n, lights, 5, 0), 0);
        ASSERT_EQ(cuda_shadow_pass(cu_points.data(), k, n, lights, 5, 0), 0);
        // Shadow points are compared as 16 bytes each.
        EXPECT_EQ(std::memcmp(cl_points.data(), cu_points.data(), cl_points.size() * 16), 0);
        release_cl_buffers();
      }
    }
    // The next flag value writes a new bank, so both back ends are set up again.
    detach_cuda_context();
    release_opencl();
  }
}

TEST_F(cuda_pass_test, passes_after_passes_in_one_context_use_fresh_device_memory) {
  write_test_bank("a.bin", {make_cluster(0.0f, 0.0f, 0.0f, 30, 3)}, 7);
  write_test_bank("b.bin", {make_cluster(0.1f, 0.1f, 0.2f, 60, 4), make_cluster(-0.2f, 0.0f, 0.1f, 5, 5)}, 0);
  start("a.bin\nb.bin\n");
  init_cuda();
  test_rays first(48, 40, 0.0f, 0.0f, -3.0f, 0.01f);
  // The first pass takes the whole bank; the later ones cut it in slices of 5 and must give the
  // same records.
  ASSERT_EQ(cuda_distance(first, 0), 0);
  // The buffers of the pass before were freed: every later pass allocates anew.
  for (int repeat = 0; repeat < 3; ++repeat) {
    test_rays again(48, 40, 0.0f, 0.0f, -3.0f, 0.01f);
    std::vector<shadow_point> points = hit_points(first);
    light_sample light{};
    light.position[2] = -4.0f;
    // A shadow pass between the distance passes must leave nothing that changes them.
    ASSERT_EQ(cuda_shadow_pass(points.data(), 0, static_cast<int32_t>(points.size()), &light, 1, 0), 0);
    ASSERT_EQ(cuda_distance(again, 5), 0);
    EXPECT_EQ(std::memcmp(first.hits.data(), again.hits.data(), first.hits.size() * 48), 0);
  }
  // After the passes no position or hit buffer is held, so every pass has allocated and freed its
  // own memory.
  EXPECT_EQ(cuda_state.positions.pointer, 0u);
  EXPECT_EQ(cuda_state.positions.size, 0u);
  EXPECT_EQ(cuda_state.hits.pointer, 0u);
  detach_cuda_context();
  EXPECT_EQ(cuda_state.context, nullptr);
  detach_cuda_context();  // nothing held: nothing happens
}

// A call name with #n arms only that numbered use of the call, as the expected lines show:
// cuModuleGetFunction#9 reports the kernel shadow0. Lines read description, code, the reported
// call name and the step; cuCtxCreate_v2 is reported as cuCtxCreate.
TEST_F(cuda_pass_test, failing_set_up_calls_raise_their_lines) {
  struct init_case {
    std::string fail;
    std::string line;
  };
  const std::vector<init_case> cases = {
      {"cuInit", "unknown error:Error (999) calling cuInit from init."},
      {"cuDeviceGetCount", "unknown error:Error (999) calling cuDeviceGetCount from init."},
      {"cuDeviceGet", "unknown error:Error (999) calling cuDeviceGet from init."},
      {"cuCtxCreate_v2", "unknown error:Error (999) calling cuCtxCreate from init."},
      {"cuModuleLoad", "unknown error:Error (999) calling cuModuleLoad from init."},
      {"cuModuleGetFunction#9", "unknown error:Error (999) calling cuModuleGetFunction(shadow0) from init."},
  };
  for (const init_case& c : cases) {
    driver.fail(c.fail);
    try {
      init_cuda();
      ADD_FAILURE() << c.fail << ": no error";
    } catch (const gpu_error& e) {
      EXPECT_EQ(e.text(), c.line);
    }
    // A context made before the failure is detached and forgotten.
    EXPECT_EQ(cuda_state.context, nullptr) << c.fail;
    // Disarming before the next case keeps failures from adding up.
    driver.clear_controls();
  }
  // A missing module file, and a module without one of the kernels.
  std::filesystem::remove("kernel.ptx");
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    EXPECT_EQ(e.text(), "file not found:Error (301) calling cuModuleLoad from init.");
  }
  EXPECT_EQ(cuda_state.context, nullptr);
  // This module leaves out shadow1, so looking it up fails with code 500.
  write_text_file("kernel.ptx", stand_in_module_text("shadow1"));
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    EXPECT_EQ(e.text(),
              "named symbol not found:Error (500) calling cuModuleGetFunction(shadow1) from init.");
  }
  // No device: the fatal text.
  put_cuda_module(folder.file(""));
  // With no device the error is a fatal_text, not a gpu_error.
  setenv("CUDA_STAND_IN_DEVICES", "0", 1);
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const fatal_text& e) {
    EXPECT_STREQ(e.what(), "Error: no devices supporting CUDA!");
  }
  driver.clear_controls();
  // A code the driver cannot describe.
  driver.fail("cuInit");
  // For a code the driver has no description of, the line falls back to the text shown below.
  setenv("CUDA_STAND_IN_FAIL_CODE", "12345", 1);
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    EXPECT_EQ(e.text(), "Error in throwerror!:Error (12345) calling cuInit from init.");
  }
}

TEST_F(cuda_pass_test, a_driver_that_cannot_be_bound_is_reported_before_any_call) {
  setenv("SPHERE_CUDA_DRIVER", (folder.file("") + "/no-such-driver.so").c_str(), 1);
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    // Only the prefix is checked, since the text after the parenthesis comes from the library
    // loader.
    EXPECT_EQ(std::string(e.text()).rfind("Error: cannot load the CUDA driver library " +
                                              folder.file("") + "/no-such-driver.so (", 0),
              0u)
        << e.text();
  }
  EXPECT_EQ(cuda_driver_if_bound(), nullptr);
  detach_cuda_context();  // no driver bound: nothing is called
  // A library without the driver's entry points.
  setenv("SPHERE_CUDA_DRIVER", "libm.so.6", 1);
  try {
    init_cuda();
    ADD_FAILURE() << "no error";
  } catch (const gpu_error& e) {
    EXPECT_EQ(e.text(), "Error: the CUDA driver library libm.so.6 has no entry point cuInit.");
  }
  EXPECT_EQ(cuda_driver_if_bound(), nullptr);
}

// A failing pass prints its line and returns -1 where set-up throws. The name in parentheses is
// the one the pass gives the call, with the sphere groups handled after the bank's own arrays.
TEST_F(cuda_pass_test, failing_pass_calls_print_their_lines) {
  write_test_bank("a.bin", {make_cluster(0.0f, 0.0f, 0.0f, 30, 3), make_cluster(0.2f, 0.1f, 0.0f, 20, 4)}, 5);
  start("a.bin\n");
  struct pass_case {
    bool shadow;
    std::string fail;
    std::string call;
  };
  const std::vector<pass_case> cases = {
      {false, "cuMemAlloc_v2#1", "cuMemAlloc(0)"},
      {false, "cuMemAlloc_v2#3", "cuMemAlloc(2)"},
      {false, "cuMemcpyHtoD_v2#2", "cuMemcpyHtoD(1)"},
      {false, "cuMemAlloc_v2#5", "cuMemAlloc(7)"},
      {false, "cuMemcpyHtoD_v2#6", "cuMemcpyHtoD(5)"},
      {false, "cuMemAlloc_v2#7", "cuMemAlloc(9)"},
      {false, "cuMemcpyHtoD_v2#7", "cuMemcpyHtoD(6)"},
      {false, "cuLaunchKernel", "cuLaunchKernel5"},
      {false, "cuMemFree_v2#4", "cuMemFree(3)"},
      {false, "cuMemcpyDtoH_v2", "cuMemcpyDtoH(7)"},
      {false, "cuMemFree_v2#7", "cuMemFree(9)"},
      // The sphere groups, after the bank's own arrays.
      {false, "cuMemAlloc_v2#8", "cuMemAlloc(groups)"},
      {false, "cuMemcpyHtoD_v2#8", "cuMemcpyHtoD(groups)"},
      {false, "cuMemFree_v2#8", "cuMemFree(groups)"},
      {true, "cuMemAlloc_v2#1", "cuMemAlloc(0)"},
      {true, "cuMemcpyHtoD_v2#1", "cuMemcpyHtoD(0)"},
      {true, "cuMemAlloc_v2#3", "cuMemAlloc(6)"},
      {true, "cuMemcpyHtoD_v2#4", "cuMemcpyHtoD(3)"},
      {true, "cuLaunchKernel", "cuLaunchKernel0"},
      {true, "cuMemFree_v2#3", "cuMemFree(5)"},
      {true, "cuMemcpyDtoH_v2", "cudaMemcpy(4)"},
      {true, "cuMemFree_v2#4", "cuMemFree(3)"},
      {true, "cuMemAlloc_v2#5", "cuMemAlloc(groups)"},
      {true, "cuMemcpyHtoD_v2#5", "cuMemcpyHtoD(groups)"},
      {true, "cuMemFree_v2#5", "cuMemFree(groups)"},
  };
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.fail);
    // Each case gets its own context and detaches it at the end.
    init_cuda();
    test_rays rays(48, 40, 0.0f, 0.0f, -3.0f, 0.01f);
    std::vector<shadow_point> points(10, shadow_point{0, {0.0f, 0.0f, -1.0f}});
    light_sample light{};
    // The failure is armed after init_cuda, so set-up calls succeed and only the pass's calls can
    // fail.
    driver.fail(c.fail);
    int result = 0;
    const std::string printed = printed_by([&] {
      result = c.shadow ? cuda_shadow_pass(points.data(), 7, 10, &light, 1, 0)
                        : cuda_distance(rays, 7);
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed, "unknown error:Error (999) calling " + c.call + " from " +
                           (c.shadow ? "shadow" : "distmap_pos") + ".\n");
    driver.clear_controls();
    detach_cuda_context();
  }
  // No points: nothing is called.
  init_cuda();
  driver.fail("cuMemAlloc_v2");
  EXPECT_EQ(cuda_shadow_pass(nullptr, 0, 0, nullptr, 1, 0), 0);
}

}  // namespace
