#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A Sierpinski tetrahedron: in 3-D every iteration draws a sphere of its own,
// so a run of a few hundred thousand iterations exports tens of megabytes.
const char* tetrahedron_script =
    "xform\n"
    "scale 0.5\n"
    "xform\n"
    "scale 0.5\n"
    "translate 1, 0, 0\n"
    "xform\n"
    "scale 0.5\n"
    "translate 0, 1, 0\n"
    "xform\n"
    "scale 0.5\n"
    "translate 0, 0, 1\n";

std::vector<std::string> generate_arguments(const std::string& bank, const std::string& iterations) {
  return {"bankv3", "s.ifs", bank, "scene.txt", iterations, "0", "1", "0"};
}

// The temporary file of a replacement in progress, once something is written to it.
bool partial_file_written(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code error;
    if (entry.path().filename().string().find(".partial-") != std::string::npos && entry.file_size(error) > 0 &&
        !error)
      return true;
  }
  return false;
}

bool has_partial_file(const std::string& folder) {
  for (const std::string& name : folder_entries(folder))
    if (name.find(".partial-") != std::string::npos) return true;
  return false;
}

}  // namespace

// A bank regenerated through a link to another folder: the link stays, its
// file gets the bank and keeps its private mode.
TEST(OutputFiles, BankThroughALinkKeepsTheLinkAndTheFilesMode) {
  temp_folder folder;
  write_text_file(folder.file("s.ifs"), tetrahedron_script);
  write_text_file(folder.file("scene.txt"), "");
  fs::create_directories(folder.file("disk"));
  write_text_file(folder.file("disk/t.bnk"), "old bank");
  ASSERT_EQ(chmod(folder.file("disk/t.bnk").c_str(), 0600), 0);
  fs::create_symlink("disk/t.bnk", folder.file("link.bnk"));

  ASSERT_EQ(run_program(IFS_GENERATE_PATH, generate_arguments("link.bnk", "2000"), folder.path()).exit_code, 0);
  ASSERT_EQ(run_program(IFS_GENERATE_PATH, generate_arguments("direct.bnk", "2000"), folder.path()).exit_code, 0);
  ASSERT_TRUE(fs::is_symlink(folder.file("link.bnk")));
  EXPECT_EQ(fs::read_symlink(folder.file("link.bnk")), "disk/t.bnk");
  EXPECT_EQ(read_file(folder.file("disk/t.bnk")), read_file(folder.file("direct.bnk")));
  EXPECT_EQ(fs::status(folder.file("disk/t.bnk")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(folder_entries(folder.file("disk")), std::vector<std::string>{"t.bnk"});
}

// A run stopped by a signal while it writes leaves no temporary file and ends
// as the signal ends it; a signal the user ignores (nohup) stays ignored.
TEST(OutputFiles, SignalDuringAWriteRemovesTheTemporaryFile) {
  const struct { int signal; bool ignored; } cases[] = {
      {SIGTERM, false},
      {SIGINT, false},
      {SIGHUP, false},
      {SIGHUP, true},
  };
  for (const auto& c : cases) {
    const std::string case_name = std::string(strsignal(c.signal)) + (c.ignored ? " (ignored)" : "");
    temp_folder folder;
    write_text_file(folder.file("s.ifs"), tetrahedron_script);
    write_text_file(folder.file("scene.txt"), "sphere_packing 2000\noutputformat xyzwrgb\n");
    const std::vector<std::string> args = generate_arguments("b.bnk", "300000");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      for (int s : {SIGHUP, SIGINT, SIGTERM}) std::signal(s, s == c.signal && c.ignored ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      alarm(120);  // a run that hangs is ended by SIGALRM, which fails the case
      if (chdir(folder.path().c_str()) != 0) _exit(127);
      std::vector<char*> argv{const_cast<char*>(IFS_GENERATE_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(IFS_GENERATE_PATH, argv.data());
      _exit(127);
    }
    // Stopped while its temporary file holds data, the run takes the signal on
    // continuing: the signal surely meets a write in progress.
    bool signalled = false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (!signalled && partial_file_written(folder.path())) {
        kill(child, SIGSTOP);
        if (waitpid(child, &status, WUNTRACED) == child && !WIFSTOPPED(status)) break;  // ended meanwhile
        if (partial_file_written(folder.path())) {
          kill(child, c.signal);
          signalled = true;
        }
        kill(child, SIGCONT);
      }
      usleep(1000);
    }
    EXPECT_TRUE(signalled) << case_name << ": the run ended before a temporary file was seen";
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << case_name;
      EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"b.bnk", "b.xyz", "s.ifs", "scene.txt"}));
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << case_name;
      EXPECT_FALSE(has_partial_file(folder.path())) << case_name;
    }
  }
}
