#include "renderer/config/bank_buffer.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "generator/bank_format/half_float.h"
#include "renderer/config/fatal_text.h"

bool mem_bank_post::takes_part_in(int32_t pass_number) const {
  if (passes.empty()) return true;
  for (int32_t pass : passes)
    if (pass == pass_number) return true;
  return false;
}

memory_manager_half::~memory_manager_half() {
  if (loader.joinable()) loader.join();
}

void memory_manager_half::start_load(mem_bank_post& entry) {
  int sleeps = 0;
  while (loading.load(std::memory_order_acquire)) {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (++sleeps == 31) throw fatal_text("Load by thread error, already loading!");
  }
  if (loader.joinable()) loader.join();
  loading.store(true, std::memory_order_release);
  try {
    loader = std::thread(&memory_manager_half::load_thread_body, this, std::ref(entry));
  } catch (const std::system_error& error) {
    loading.store(false, std::memory_order_release);
    throw fatal_text(error.what());
  }
}

bool memory_manager_half::wait_load() {
  if (loader.joinable()) loader.join();
  return loaded_ok;
}

namespace {

// Allocates an array that is absent (freed because it was too small, or never
// allocated); an array large enough keeps its old contents beyond the new bank.
template <typename T>
void allocate_if_absent(std::unique_ptr<T[]>& array, uint64_t capacity) {
  if (array) return;
  array.reset(new (std::nothrow) T[capacity]);
  if (!array) throw fatal_text("Out of memory");
}

bool read_block(std::FILE* file, void* target, uint64_t bytes) {
  return bytes == 0 || std::fread(target, 1, bytes, file) == bytes;
}

// The cell ends must rise to exactly the sphere count, so that no cell names a
// sphere beyond the sphere records.
bool cell_ends_fit(const uint32_t* cell_ends, uint32_t cell_count, uint32_t sphere_count) {
  if (cell_count == 0) return sphere_count == 0;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < cell_count; ++i) {
    if (cell_ends[i] < previous) return false;
    previous = cell_ends[i];
  }
  return previous == sphere_count;
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool memory_manager_half::read_bank_file(mem_bank_post& entry) {
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(entry.file_name.c_str(), "rb"));
  if (!file) return false;
  if (!read_block(file.get(), &header, sizeof header)) return false;
  entry.cell_count = header.cell_count;
  entry.sphere_count = header.sphere_count;
  std::memcpy(entry.bound_center, header.bound_center, sizeof entry.bound_center);
  entry.bound_radius = header.bound_radius;

  // Trust the counts only as far as the file's length backs them, before any
  // allocation is sized from them.
  struct stat file_status;
  if (fstat(fileno(file.get()), &file_status) != 0) return false;
  if (static_cast<uint64_t>(file_status.st_size) < bank_file_size(header)) return false;

  const uint64_t cells_wanted = header.cell_count;
  const uint64_t sphere_halves = uint64_t{sphere_record_length(header.flags)} * header.sphere_count;
  const uint64_t extra_halves = uint64_t{extra_record_length(header.flags)} * header.sphere_count;
  if (cap_cells < cells_wanted) {
    cells.reset();
    cell_ends.reset();
    cap_cells = cells_wanted;
  }
  if (cap_sphere_halves < sphere_halves) {
    spheres.reset();
    cap_sphere_halves = sphere_halves;
  }
  if (cap_extra_halves < extra_halves) {
    extras.reset();
    cap_extra_halves = extra_halves;
  }
  allocate_if_absent(cells, cap_cells);
  allocate_if_absent(cell_ends, cap_cells);
  allocate_if_absent(spheres, cap_sphere_halves);
  if (extra_halves != 0) allocate_if_absent(extras, cap_extra_halves);

  if (!read_block(file.get(), cells.get(), cells_wanted * 8) ||
      !read_block(file.get(), cell_ends.get(), cells_wanted * 4) ||
      !read_block(file.get(), spheres.get(), sphere_halves * 2) ||
      (extra_halves != 0 && !read_block(file.get(), extras.get(), extra_halves * 2)))
    return false;
  return cell_ends_fit(cell_ends.get(), header.cell_count, header.sphere_count);
}

void memory_manager_half::load_thread_body(mem_bank_post& entry) {
  bool ok = false;
  try {
    ok = read_bank_file(entry);
  } catch (const fatal_text& text) {
    std::printf("%s\n", text.what());
  } catch (const std::bad_alloc&) {
    std::printf("Out of memory\n");
  } catch (...) {
    // Nothing may escape a thread; the bank is skipped like any failed load.
  }
  if (!ok) {
    loaded_ok = false;
    loading.store(false, std::memory_order_release);
    return;
  }

  cell_count = entry.cell_count;
  sphere_count = entry.sphere_count;
  center[0] = entry.bound_center[0];
  center[1] = entry.bound_center[1];
  center[2] = entry.bound_center[2];
  center[3] = entry.bound_radius;
  const float ox = entry.offset[0], oy = entry.offset[1], oz = entry.offset[2];
  if (ox != 0.0f || oy != 0.0f || oz != 0.0f) {
    center[0] += ox;
    center[1] += oy;
    center[2] += oz;
    for (uint32_t i = 0; i < cell_count; ++i) {
      cell_record cell;
      std::memcpy(&cell, &cells[i], sizeof cell);
      const float x = half_to_float(cell.x) + ox;
      const float y = half_to_float(cell.y) + oy;
      const float z = half_to_float(cell.z) + oz;
      const float radius = half_to_float(cell.radius);
      cell = {float_to_half(x), float_to_half(y), float_to_half(z), float_to_half(radius)};
      std::memcpy(&cells[i], &cell, sizeof cell);
    }
  }
  loaded_ok = true;
  loading.store(false, std::memory_order_release);
}
