// sphere-render with cuda 1, through the tests' stand-in driver: the same
// picture as OpenCL, byte for byte, and the error lines of a driver that is
// missing or fails.
#include <gtest/gtest.h>

#include "cuda_stand_in_for_tests.h"
#include "render_test_scene.h"

using namespace render_test;

namespace {

// 6 cells of 1 to 6 spheres (21 in all), some reflecting, in one bank with
// every per-sphere value, and a second bank without any.
void write_grid_scene(render_folder& f) {
  // Cell c holds c + 1 spheres, so the six cells hold 1 + 2 + ... + 6 = 21. Sphere s of cell c
  // sits at x = -1.25 + 0.5c, y = -1.25 + 0.5s, z = 0.25s, with radius 0.25 + 0.03125s and
  // reflection 0.0625s. For example, the last sphere of cell 5 is at (1.25, 1.25, 1.25) with
  // radius 0.40625 and reflection 0.3125.
  std::vector<std::vector<sphere>> cells;
  for (int c = 0; c < 6; ++c) {
    std::vector<sphere> cell;
    for (int s = 0; s <= c; ++s)
      cell.push_back({-1.25 + 0.5 * c, -1.25 + 0.5 * s, 0.25 * s, 0.25 + 0.03125 * s,
                      {0.25 * (s % 4), 0.5, 1 - 0.125 * c}, 0.0625 * s});
    cells.push_back(cell);
  }
  // The grid bank carries colour, radius and reflection for every sphere. The plain bank holds one
  // sphere with flags 0, and its list line adds extra ";"-separated fields.
  write_test_bank(f.file("grid.bank"), cells,
                  bank_has_color | bank_has_radius | bank_has_reflection);
  write_test_bank(f.file("plain.bank"), {{{0.5, 1.5, -1.5, 0.5, {1, 0.5, 0}, 0}}}, 0);
  write_text_file(f.file("banks.txt"), "grid.bank\nplain.bank;0;0;0;0,1\n");
}

// Two antialias samples, a light, light diffusion and a recursion depth of 2, so that both back
// ends go through several passes for each sample.
parameters grid_parameters() {
  parameters p = base_parameters();
  p["pic_width"] = "40";  // 1440 pixels: the last CUDA block is part empty
  p["pic_height"] = "36";
  p["lightsource"] = "-2,3,-5,1,0.5";
  p["light_diffusion"] = "0.25,3";
  p["max_recursion"] = "2";
  p["antialias"] = "2";
  return p;
}

class RenderCuda : public ::testing::Test {
 protected:
  void SetUp() override {
    write_grid_scene(f);
    put_cuda_module(f.file(""));
  }
  stand_in_driver_environment driver;
  render_folder f;
};

TEST_F(RenderCuda, SamePictureAsOpenClForEverySlicing) {
  parameters p = grid_parameters();
  // Each cl_iter value renders the same parameters with cuda 0 and cuda 1, and the PNG bytes must
  // match. The CUDA run must print one progress line per antialias sample and a GPU slice report.
  for (const char* slice : {"0", "2", "6", "7", "21", "-1"}) {
    SCOPED_TRACE(std::string("cl_iter ") + slice);
    p["cl_iter"] = slice;
    p["cuda"] = "0";
    run_result cl = f.render(p, "banks.txt", "cl.png");
    ASSERT_EQ(cl.exit_code, 0) << cl.output;
    p["cuda"] = "1";
    run_result cu = f.render(p, "banks.txt", "cuda.png");
    ASSERT_EQ(cu.exit_code, 0) << cu.output;
    EXPECT_EQ(cu.output.substr(0, 10), "aa 0\naa 1\n") << cu.output;
    EXPECT_NE(cu.output.find("\nGPU slice:"), std::string::npos) << cu.output;
    EXPECT_EQ(read_file(f.file("cuda.png")), read_file(f.file("cl.png")));
  }
}

TEST_F(RenderCuda, BackgroundKernelStaysWithOpenCl) {
  // The scene file selects an OpenCL background kernel. With cuda 1 the picture must still equal
  // the OpenCL one.
  write_text_file(f.file("scene.txt"),
                  "background_type opencl\nbackground_opencl background_gradient.cl\n");
  parameters p = grid_parameters();
  p["cuda"] = "0";
  ASSERT_EQ(f.render(p, "banks.txt", "cl.png").exit_code, 0);
  p["cuda"] = "1";
  run_result cu = f.render(p, "banks.txt", "cuda.png");
  ASSERT_EQ(cu.exit_code, 0) << cu.output;
  EXPECT_EQ(read_file(f.file("cuda.png")), read_file(f.file("cl.png")));
}

TEST_F(RenderCuda, DriverFailuresPrintTheirLineAndEndWith255) {
  struct failure_case {
    std::string variable, value, output;
  };
  // Each case sets one environment variable before a run. An expected output that ends in "(" is
  // checked only as a prefix; every other expected output must match the whole output.
  const std::vector<failure_case> cases = {
      {"SPHERE_CUDA_DRIVER", f.file("missing") + "/libcuda.so.1",
       "aa 0\nError: cannot load the CUDA driver library " + f.file("missing") + "/libcuda.so.1 ("},
      {"CUDA_STAND_IN_DEVICES", "0", "aa 0\nError: no devices supporting CUDA!"},
      {"CUDA_STAND_IN_FAIL", "cuCtxCreate_v2",
       "aa 0\nunknown error:Error (999) calling cuCtxCreate from init.\n"},
      {"CUDA_STAND_IN_FAIL", "cuLaunchKernel",
       "aa 0\nunknown error:Error (999) calling cuLaunchKernel7 from distmap_pos.\n"},
      // The first download is the distance pass's, the second the shadow pass's.
      {"CUDA_STAND_IN_FAIL", "cuMemcpyDtoH_v2#2",
       "aa 0\nunknown error:Error (999) calling cudaMemcpy(4) from shadow.\n"},
      // The second sample fails after the first one's context was detached.
      {"CUDA_STAND_IN_FAIL", "cuModuleLoad#2",
       "aa 0\naa 1\nunknown error:Error (999) calling cuModuleLoad from init.\n"},
  };
  const parameters p = [] {
    parameters q = grid_parameters();
    q["cuda"] = "1";
    return q;
  }();
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.value);
    setenv(c.variable.c_str(), c.value.c_str(), 1);
    run_result r = f.render(p);
    if (c.variable == "SPHERE_CUDA_DRIVER") setenv(c.variable.c_str(), CUDA_STAND_IN_PATH, 1);
    driver.clear_controls();
    EXPECT_EQ(r.exit_code, 255);
    if (c.output.back() == '(')
      EXPECT_EQ(r.output.rfind(c.output, 0), 0u) << r.output;
    else
      EXPECT_EQ(r.output, c.output);
    EXPECT_FALSE(std::filesystem::exists(f.file("out.png")));
  }
  // Without kernel.ptx in the working folder.
  std::filesystem::remove(f.file("kernel.ptx"));
  run_result r = f.render(p);
  EXPECT_EQ(r.exit_code, 255);
  // Without the module file, loading fails in init with error 301, after the first progress line.
  EXPECT_EQ(r.output, "aa 0\nfile not found:Error (301) calling cuModuleLoad from init.\n");
}

#ifdef KERNEL_PTX_PATH
// The built module must contain an ".entry NAME(" for every name in cuda_kernel_names.
TEST(CudaModule, BuiltModuleHoldsTheTenKernels) {
  const std::string ptx = read_file(KERNEL_PTX_PATH);
  for (const char* name : cuda_kernel_names)
    EXPECT_NE(ptx.find(std::string(".entry ") + name + "("), std::string::npos) << name;
}
#endif

}  // namespace
