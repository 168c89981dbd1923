/*
 * Runs the distance and shadow passes on the device through the CUDA driver. Each pass grows and
 * uploads its own point or ray buffers. Then, for every traceable bank of the pass, it uploads the
 * bank's arrays and sphere groups and launches one kernel per slice of cells; the shadow pass
 * launches once per slice and light sample. At the end each pass downloads its results and frees
 * the buffers. Kernel arguments are packed in the order the kernels declare them, and the
 * argument_sizes functions rebuild those lists from flags alone so their sizes can be compared
 * with the kernels' parameters. A gpu_error becomes a printed line and a result of -1.
 */
#include "renderer/gpu/cuda_passes.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "renderer/config/bank_buffer.h"
#include "renderer/config/bank_stream.h"
#include "renderer/config/fatal_text.h"
#include "renderer/config/named_timers.h"
#include "renderer/gpu/cuda_setup.h"
#include "renderer/gpu/gpu_error.h"
#include "renderer/gpu/gpu_slices.h"
#include "renderer/gpu/shadow_point_order.h"

namespace {

// The context words go with every driver call of their pass and name the pass in its error text.
const char* const distmap_context = "distmap_pos";
const char* const shadow_context = "shadow";

// A float4 kernel argument as the kernels read it.
struct device_float4 {
  float x, y, z, w;
};
static_assert(sizeof(device_float4) == 16);

// One kernel's argument list, in order: pointers to the values, as
// cuLaunchKernel takes them, and each value's size, which the driver does not
// get and the kernel's parameters must match. The values live as long as the
// list.
class kernel_arguments {
 public:
  // Copies the value into its own slot and points the list entry at that slot. The lists built
  // below hold at most 16 arguments (distance) or 14 (shadow), within the 20 slots.
  template <typename T>
  void add(const T& value) {
    static_assert(sizeof(T) <= sizeof(slot));
    // Copying bytes lets one slot type hold pointers, floats, 32-bit words and float4 values
    // alike; the 16-byte alignment suits the float4.
    std::memcpy(&values_[count_], &value, sizeof(T));
    pointers_[count_] = &values_[count_];
    sizes_[count_] = sizeof(T);
    ++count_;
  }
  void** list() { return pointers_; }
  // One size per argument, in the order they were added.
  std::vector<std::size_t> sizes() const { return {sizes_, sizes_ + count_}; }

 private:
  struct slot {
    alignas(16) unsigned char bytes[16];
  };
  slot values_[20];
  void* pointers_[20] = {};
  unsigned char sizes_[20] = {};
  int count_ = 0;
};

// A one-dimensional launch of cuda_grid_size(items) blocks of cuda_block_size threads, on the
// default stream with no shared memory. A code other than success goes to raise_cuda_error with
// the pass's context word and this call's name.
void launch(CUfunction kernel, uint32_t items, kernel_arguments& arguments,
            const char* context_word, const std::string& call_name) {
  CUresult code = cuda_driver().cuLaunchKernel(kernel, cuda_grid_size(items), 1, 1,
                                               cuda_block_size, 1, 1, 0, nullptr,
                                               arguments.list(), nullptr);
  if (code != cuda_success) raise_cuda_error(code, context_word, call_name);
}

// Grows and uploads the bank's positions, cells, cell ends and sphere groups
// (and extras when asked and the bank has them); call names of the pass.
struct bank_upload_calls {
  const char* alloc[4];   // positions, cells, cell ends, extras
  // These are the names of the matching uploads. The extras entries are null in the pass that
  // never uploads extras.
  const char* copy[4];
};

// Every bank writes into the same cuda_state buffers, one bank after another.
void upload_bank(const memory_manager_half& bank, bool with_extras,
                 const bank_upload_calls& calls, const char* context_word) {
  cuda_handles& st = cuda_state;
  const uint32_t flags = bank.header.flags;
  const size_t spheres = bank.sphere_count;
  // Example: a record length of 8 and 1000 spheres gives 16000 bytes.
  const size_t position_bytes = 2 * size_t{sphere_record_length(flags)} * spheres;
  // 8 bytes per cell and 4 per cell end, so 100 cells take 800 and 400 bytes.
  const size_t cell_bytes = 8 * size_t{bank.cell_count};
  const size_t end_bytes = 4 * size_t{bank.cell_count};
  grow_device_buffer(st.positions, position_bytes, context_word, calls.alloc[0]);
  grow_device_buffer(st.cells, cell_bytes, context_word, calls.alloc[1]);
  grow_device_buffer(st.cell_ends, end_bytes, context_word, calls.alloc[2]);
  upload(st.positions, bank.spheres.get(), position_bytes, context_word, calls.copy[0]);
  upload(st.cells, bank.cells.get(), cell_bytes, context_word, calls.copy[1]);
  upload(st.cell_ends, bank.cell_ends.get(), end_bytes, context_word, calls.copy[2]);
  const size_t extra_bytes = 2 * size_t{extra_record_length(flags)} * spheres;
  // Skipped in the shadow pass, whose launches take no extras pointer, and when the flags give no
  // extra record.
  if (with_extras && extra_bytes > 0) {
    grow_device_buffer(st.extras, extra_bytes, context_word, calls.alloc[3]);
    upload(st.extras, bank.extras.get(), extra_bytes, context_word, calls.copy[3]);
  }
  // The sphere groups come last, after the bank's own arrays.
  grow_device_buffer(st.groups, bank.groups.bytes(), context_word, "cuMemAlloc(groups)");
  upload(st.groups, bank.groups.data(), bank.groups.bytes(), context_word, "cuMemcpyHtoD(groups)");
}

// The centre is copied whole, its fourth component included, as one float4 argument.
device_float4 bank_center(const memory_manager_half& bank) {
  return {bank.center[0], bank.center[1], bank.center[2], bank.center[3]};
}

// The arguments of one distance launch over a slice of a bank with this header.
void distmap_arguments(kernel_arguments& a, const bank_header& h, const device_float4& center,
                       const gpu_slice& slice, uint32_t pixel_count) {
  // The optional arguments follow the three flag bits, matching the kernel picked by flags. Extras
  // are passed when reflection or colour is stored, the defaults when either is missing, and the
  // default radius when radii are missing. All three bits give 14 arguments; reflection alone
  // gives 16, the most.
  const cuda_handles& st = cuda_state;
  const bool has_reflection = h.flags & bank_has_reflection;
  const bool has_radius = h.flags & bank_has_radius;
  const bool has_color = h.flags & bank_has_color;
  a.add(st.positions.pointer);
  a.add(st.cells.pointer);
  a.add(st.cell_ends.pointer);
  if (has_reflection || has_color) a.add(st.extras.pointer);
  a.add(st.origins.pointer);
  a.add(center);
  a.add(slice.first_cell);
  a.add(slice.last_cell);
  a.add(slice.first_sphere);
  a.add(slice.end_sphere);
  a.add(st.directions.pointer);
  a.add(st.hits.pointer);
  // The default colour travels with the default reflection in one float4, even when only one of
  // them is missing.
  if (!(has_reflection && has_color))
    a.add(device_float4{h.default_color[0], h.default_color[1], h.default_color[2],
                        h.default_reflection});
  if (!has_radius) a.add(h.default_radius);
  a.add(st.groups.pointer);
  a.add(pixel_count);
}

// The arguments of one shadow launch over a slice for one light sample.
void shadow_arguments(kernel_arguments& a, const bank_header& h, const device_float4& center,
                      const gpu_slice& slice, const device_float4& light, uint32_t mask_bit,
                      uint32_t point_count) {
  // No origins, directions, hits or extras here: the kernel reads the points and the light.
  // mask_bit is 1 << l for light sample l.
  const cuda_handles& st = cuda_state;
  a.add(st.positions.pointer);
  a.add(st.cells.pointer);
  a.add(st.cell_ends.pointer);
  a.add(center);
  a.add(slice.first_cell);
  a.add(slice.last_cell);
  a.add(slice.first_sphere);
  a.add(slice.end_sphere);
  a.add(light);
  a.add(mask_bit);
  a.add(st.shadow_points.pointer);
  if (!(h.flags & bank_has_radius)) a.add(h.default_radius);
  a.add(st.groups.pointer);
  a.add(point_count);
}

void distmap_slices(const memory_manager_half& bank, int32_t slice_size, uint32_t pixel_count) {
  const cuda_handles& st = cuda_state;
  const bank_header& h = bank.header;
  // Bank files carry flag bits 0 to 2 only; no kernel exists for other values.
  if (h.flags > 7) return;
  // h.flags, now 0 to 7, picks one of eight distance kernels. The call name carries it too: flags
  // 5 gives cuLaunchKernel5.
  CUfunction kernel = st.distmap[h.flags];
  const std::string call_name = "cuLaunchKernel" + std::to_string(h.flags);
  static const std::string timer_name = gpu_slice_timer;
  const device_float4 center = bank_center(bank);
  // Each slice from plan_cuda_slices is one launch over all pixel_count rays, timed on its own.
  for (const gpu_slice& slice :
       plan_cuda_slices(bank.cell_ends.get(), bank.cell_count, bank.sphere_count, slice_size)) {
    kernel_arguments a;
    distmap_arguments(a, h, center, slice, pixel_count);
    timer_start(timer_name);
    launch(kernel, pixel_count, a, distmap_context, call_name);
    timer_stop(timer_name);
  }
}

void shadow_slices(const memory_manager_half& bank, int32_t slice_size, const light_sample* lights,
                   int32_t light_count, uint32_t point_count) {
  const cuda_handles& st = cuda_state;
  const bool has_radius = bank.header.flags & bank_has_radius;
  // There are two shadow kernels, indexed by whether the bank stores radii.
  CUfunction kernel = st.shadow[has_radius ? 1 : 0];
  const char* call_name = has_radius ? "cuLaunchKernel1" : "cuLaunchKernel0";
  // A mask holds 32 bits: a larger group has no bit for its later samples.
  const int32_t lights_used = light_count < 32 ? light_count : 32;
  static const std::string timer_name = gpu_slice_timer;
  const device_float4 center = bank_center(bank);
  for (const gpu_slice& slice :
       plan_cuda_slices(bank.cell_ends.get(), bank.cell_count, bank.sphere_count, slice_size)) {
    // One measurement per slice covers the launches of all of its light samples.
    timer_start(timer_name);
    for (int32_t l = 0; l < lights_used; ++l) {
      device_float4 light;
      std::memcpy(&light, &lights[l], sizeof light);  // x, y, z and the word after
      kernel_arguments a;
      // Light l gets bit l: light 3 has mask bit 8.
      shadow_arguments(a, bank.header, center, slice, light, uint32_t{1} << l, point_count);
      launch(kernel, point_count, a, shadow_context, call_name);
    }
    timer_stop(timer_name);
  }
}

// Host arrays of the shadow pass, kept from call to call so that their memory
// is reused.
struct shadow_scratch_arrays {
  std::vector<shadow_point> ordered;  // the points as the device sees them
  // After ordering, the low 32 bits of keys[i] hold the original index of the i-th point.
  std::vector<uint64_t> keys;
  // A second key buffer that the ordering uses alongside keys.
  std::vector<uint64_t> keys_swap;
};
shadow_scratch_arrays shadow_scratch;

}  // namespace

// Replaces the arrays with empty ones, which gives their memory back.
void release_cuda_shadow_scratch() { shadow_scratch = shadow_scratch_arrays{}; }

// The values are zeros; only the flags decide which arguments are present. The sizes therefore
// equal those of any real launch with these flags.
std::vector<std::size_t> cuda_distmap_argument_sizes(uint32_t flags) {
  bank_header h{};
  h.flags = flags;
  kernel_arguments a;
  distmap_arguments(a, h, device_float4{}, gpu_slice{}, 0);
  return a.sizes();
}

// Only the radius bit changes the shadow list.
std::vector<std::size_t> cuda_shadow_argument_sizes(bool has_radius) {
  bank_header h{};
  h.flags = has_radius ? bank_has_radius : 0;
  kernel_arguments a;
  shadow_arguments(a, h, device_float4{}, gpu_slice{}, device_float4{}, 0, 0);
  return a.sizes();
}

int cuda_distmap_pass(hit_record* hits, int32_t slice_size, ray_vector* directions,
                      ray_vector* origins, int32_t width, int32_t height, int32_t pass_number) {
  cuda_handles& st = cuda_state;
  // A width or height that is not positive gives zero pixels and zero-byte transfers.
  const uint32_t n =
      width > 0 && height > 0 ? static_cast<uint32_t>(width) * static_cast<uint32_t>(height) : 0;
  const size_t pixels = n;
  try {
    // 48 bytes per hit record and 16 per direction or origin: a 640 x 480 picture takes 14745600
    // bytes of hits.
    grow_device_buffer(st.hits, 48 * pixels, distmap_context, "cuMemAlloc(0)");
    grow_device_buffer(st.directions, 16 * pixels, distmap_context, "cuMemAlloc(1)");
    grow_device_buffer(st.origins, 16 * pixels, distmap_context, "cuMemAlloc(2)");
    // The hits go up as well as down, so the device copy starts from the host's values.
    upload(st.hits, hits, 48 * pixels, distmap_context, "cuMemcpyHtoD(0)");
    upload(st.directions, directions, 16 * pixels, distmap_context, "cuMemcpyHtoD(1)");
    upload(st.origins, origins, 16 * pixels, distmap_context, "cuMemcpyHtoD(2)");
    static const bank_upload_calls calls = {
        {"cuMemAlloc(6)", "cuMemAlloc(7)", "cuMemAlloc(8)", "cuMemAlloc(9)"},
        {"cuMemcpyHtoD(3)", "cuMemcpyHtoD(4)", "cuMemcpyHtoD(5)", "cuMemcpyHtoD(6)"}};
    // The ray buffers stay on the device across banks; only the bank buffers are uploaded again
    // for each bank.
    walk_banks(pass_number, [&](memory_manager_half& bank) {
      if (!bank_is_traceable(bank)) return;
      upload_bank(bank, true, calls, distmap_context);
      distmap_slices(bank, slice_size, n);
    });
    free_device_buffer(st.positions, distmap_context, "cuMemFree(0)");
    free_device_buffer(st.cells, distmap_context, "cuMemFree(1)");
    free_device_buffer(st.cell_ends, distmap_context, "cuMemFree(2)");
    free_device_buffer(st.extras, distmap_context, "cuMemFree(3)");
    download(hits, st.hits, 48 * pixels, distmap_context, "cuMemcpyDtoH(7)");
    free_device_buffer(st.directions, distmap_context, "cuMemFree(7)");
    free_device_buffer(st.origins, distmap_context, "cuMemFree(8)");
    free_device_buffer(st.hits, distmap_context, "cuMemFree(9)");
    free_device_buffer(st.groups, distmap_context, "cuMemFree(groups)");
  } catch (const gpu_error& e) {
    std::cout << e.text() << std::endl;
    return -1;
  }
  return 0;
}

int cuda_shadow_pass(shadow_point* points, int32_t slice_size, int32_t point_count,
                     const light_sample* lights, int32_t light_count, int32_t pass_number) {
  // With no points, nothing is uploaded and success is returned.
  if (point_count <= 0) return 0;
  cuda_handles& st = cuda_state;
  shadow_scratch_arrays& scratch = shadow_scratch;
  // Points close together share blocks, which the kernels' culling relies on.
  order_points_in_space(points, point_count, scratch.keys, scratch.keys_swap);
  const size_t count = static_cast<size_t>(point_count);
  scratch.ordered.resize(count);
  // Gathers the points in spatial order: if the low bits of keys[0] are 17, points[17] comes
  // first.
  for (size_t i = 0; i < count; ++i)
    scratch.ordered[i] = points[static_cast<uint32_t>(scratch.keys[i])];
  // 16 bytes per shadow point as the device reads it.
  const size_t bytes = 16 * count;
  int result = 0;
  try {
    grow_device_buffer(st.shadow_points, bytes, shadow_context, "cuMemAlloc(0)");
    upload(st.shadow_points, scratch.ordered.data(), bytes, shadow_context, "cuMemcpyHtoD(0)");
    static const bank_upload_calls calls = {
        {"cuMemAlloc(5)", "cuMemAlloc(6)", "cuMemAlloc(7)", nullptr},
        {"cuMemcpyHtoD(1)", "cuMemcpyHtoD(2)", "cuMemcpyHtoD(3)", nullptr}};
    walk_banks(pass_number, [&](memory_manager_half& bank) {
      if (!bank_is_traceable(bank)) return;
      upload_bank(bank, false, calls, shadow_context);
      shadow_slices(bank, slice_size, lights, light_count, static_cast<uint32_t>(point_count));
    });
    free_device_buffer(st.positions, shadow_context, "cuMemFree(3)");
    free_device_buffer(st.cells, shadow_context, "cuMemFree(4)");
    free_device_buffer(st.cell_ends, shadow_context, "cuMemFree(5)");
    download(scratch.ordered.data(), st.shadow_points, bytes, shadow_context, "cudaMemcpy(4)");
    free_device_buffer(st.shadow_points, shadow_context, "cuMemFree(3)");
    free_device_buffer(st.groups, shadow_context, "cuMemFree(groups)");
    // Scatters each sorted point's mask back to its original place; the other fields of the host
    // points stay as they were.
    for (size_t i = 0; i < count; ++i)
      points[static_cast<uint32_t>(scratch.keys[i])].mask = scratch.ordered[i].mask;
  } catch (const gpu_error& e) {
    std::cout << e.text() << std::endl;
    result = -1;
  } catch (const fatal_text& e) {
    std::cout << e.what() << std::endl;
    result = -1;
  }
  return result;
}
