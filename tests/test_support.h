// Helpers for tests: temporary folders, files, and running the real programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct run_result {
  int exit_code;
  std::string output;  // standard output and standard error
};

// A fresh folder below the system's temporary folder, removed by the destructor.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_text_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// While it lives, files written by this process (and programs it runs) cannot
// grow beyond `bytes`: a write past that fails as on a full disk.
class file_size_limit {
 public:
  explicit file_size_limit(unsigned long bytes);
  ~file_size_limit();
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;

 private:
  unsigned long old_soft_limit_;
  void (*old_handler_)(int);
};

// Names of the entries of a folder, sorted.
std::vector<std::string> folder_entries(const std::string& path);

// Bounds for a program run by a test: a hang or a huge allocation ends the run
// instead of the test machine. 0 leaves a bound off.
struct program_limits {
  unsigned seconds = 0;             // wall-clock time; the program is then killed (exit code -1)
  unsigned long address_space = 0;  // bytes of virtual memory (RLIMIT_AS)
};

// Runs `body` in a forked child (standard input from /dev/null), capturing its
// standard output and error; its return value is the child's exit code.
run_result run_in_child(const std::function<int()>& body);

// Runs a program with arguments (no shell) in a working folder, capturing its output.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& working_folder = ".", const program_limits& limits = {});
