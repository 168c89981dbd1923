// The readers under fuzzing take file names: each input is written to one file
// of this process first.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline const std::string& fuzz_input_file(const uint8_t* data, std::size_t size) {
  static const std::string name = "/tmp/fuzz_input_" + std::to_string(getpid());
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return name;
}
