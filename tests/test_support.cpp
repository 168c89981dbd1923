/*
 * Test helpers for a self-removing temporary folder, whole-file reads and writes, a scoped cap on
 * file size, sorted folder listings and runs in a forked child. run_program builds on
 * run_in_child: the child sets its folder and limits and then execs the program, while the parent
 * gathers its output.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

temp_folder::temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sphere-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, which is why the pattern is held in a mutable string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_folder::~temp_folder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

run_result run_in_child(const std::function<int()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Output and error both go into the same pipe, so their text can interleave in the captured
    // string.
    dup2(pipe_ends[1], 1);
    dup2(pipe_ends[1], 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    _exit(body());
  }
  // The parent must close its write end, or read never sees end of file and the loop hangs.
  close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal, such as the SIGALRM timeout, reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& working_folder, const program_limits& limits) {
  return run_in_child([&] {
    // 127 marks a failed setup or exec, and the parent cannot tell it apart from a program that
    // itself exits with 127.
    if (chdir(working_folder.c_str()) != 0) return 127;
    if (limits.address_space != 0) {
      rlimit memory{limits.address_space, limits.address_space};
      if (setrlimit(RLIMIT_AS, &memory) != 0) return 127;
    }
    // The alarm outlives exec: a program still running then is killed by SIGALRM.
    if (limits.seconds != 0) alarm(limits.seconds);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return 127;
  });
}

file_size_limit::file_size_limit(unsigned long bytes) {
  // Without this the kernel ends the process instead of failing the write.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_limit_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

file_size_limit::~file_size_limit() {
  rlimit limit;
  // Only the soft limit is restored; the hard limit read back is left as it is.
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = old_soft_limit_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  // Sorting makes the listing independent of the directory's own order.
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
