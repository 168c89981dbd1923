// The readers under fuzzing take file names: each input is written to one file
// of this process first. The file lies in the folder that FUZZ_INPUT_DIR names
// (run_fuzz.sh gives every run its own and removes it afterwards), else in the
// working folder, and is removed when the process exits.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The suffix is fixed by the first call of the process.
inline const std::string& fuzz_input_file(const uint8_t* data, std::size_t size,
                                          const char* suffix = "") {
  static const std::string name = [suffix] {
    const char* folder = std::getenv("FUZZ_INPUT_DIR");
    return std::string(folder && *folder ? folder : ".") + "/fuzz_input_" +
           std::to_string(getpid()) + suffix;
  }();
  // Registered once the name exists, so it runs before the name is destroyed.
  static const bool removed_at_exit = std::atexit([] { std::remove(name.c_str()); }) == 0;
  (void)removed_at_exit;
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return name;
}
