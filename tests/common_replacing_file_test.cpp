#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/replacing_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

bool write_through(const std::string& name, const std::string& text) {
  replacing_file out(name);
  if (!out.file()) return false;
  std::fputs(text.c_str(), out.file());
  return out.commit();
}

struct stat status_of(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
  return s;
}

// The user a root test process writes as, to meet permissions root would pass.
constexpr uid_t other_user = 65534;

}  // namespace

// Outputs linked to another disk: the linked file gets the new bytes and the
// link stays, however the link names its file. A dangling link is replaced.
TEST(ReplacingFile, WritesThroughLinksToExistingFiles) {
  struct link { std::string name, to; bool absolute; };
  const struct { const char* case_name; std::vector<link> links; } cases[] = {
      {"absolute", {{"out/link.bnk", "real/target.bnk", true}}},
      {"relative chain", {{"out/link.bnk", "next.bnk", false}, {"out/next.bnk", "../real/target.bnk", false}}},
  };
  for (const auto& c : cases) {
    temp_folder folder;
    fs::create_directories(folder.file("out"));
    fs::create_directories(folder.file("real"));
    write_text_file(folder.file("real/target.bnk"), "old contents");
    const auto target_text = [&](const link& l) { return l.absolute ? folder.file(l.to) : l.to; };
    for (const link& l : c.links) fs::create_symlink(target_text(l), folder.file(l.name));

    ASSERT_TRUE(write_through(folder.file("out/link.bnk"), "new")) << c.case_name;
    EXPECT_EQ(read_file(folder.file("real/target.bnk")), "new") << c.case_name;
    for (const link& l : c.links) {
      ASSERT_TRUE(fs::is_symlink(folder.file(l.name))) << c.case_name << " " << l.name;
      EXPECT_EQ(fs::read_symlink(folder.file(l.name)).string(), target_text(l)) << c.case_name;
    }
    EXPECT_EQ(folder_entries(folder.file("real")), std::vector<std::string>{"target.bnk"}) << c.case_name;
  }
  temp_folder folder;
  fs::create_symlink(folder.file("missing.bnk"), folder.file("dangling.bnk"));
  ASSERT_TRUE(write_through(folder.file("dangling.bnk"), "new"));
  EXPECT_FALSE(fs::is_symlink(folder.file("dangling.bnk")));
  EXPECT_EQ(read_file(folder.file("dangling.bnk")), "new");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"dangling.bnk"});
}

// A private bank stays private; a root process keeps another user's file theirs.
TEST(ReplacingFile, ReplacedFileKeepsItsModeAndOwner) {
  const bool root = geteuid() == 0;
  const struct { mode_t mode; bool other_owner; } cases[] = {
      {0600, false},
      {0640, root},
      {0751, false},
  };
  for (const auto& c : cases) {
    temp_folder folder;
    const std::string name = folder.file("b.bnk");
    write_text_file(name, "old");
    ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(chown(name.c_str(), other_user, other_user), 0);
    }
    const struct stat before = status_of(name);

    ASSERT_TRUE(write_through(name, "new"));
    const struct stat after = status_of(name);
    EXPECT_EQ(read_file(name), "new");
    EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_EQ(after.st_uid, before.st_uid) << std::oct << c.mode;
    EXPECT_EQ(after.st_gid, before.st_gid) << std::oct << c.mode;
  }
}

// Any name the folder takes can be written and replaced, up to 255 bytes.
TEST(ReplacingFile, LongestNamesAreWrittenAndReplaced) {
  for (size_t length : {241u, 250u, 255u}) {
    temp_folder folder;
    const std::string base(length - 4, 'n');
    const std::string name = folder.file(base + ".bnk");
    ASSERT_TRUE(write_through(name, "first")) << length << ": " << std::strerror(errno);
    ASSERT_TRUE(write_through(name, "second")) << length;
    EXPECT_EQ(read_file(name), "second") << length;
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{base + ".bnk"}) << length;
  }
}

namespace {

// Writes `text` over `name` in a child process that cannot create files in
// `folder` but may write the old file: a process of another user when the
// tests run as root (permission bits do not stop root), otherwise this user
// with the folder's write permission taken away by the caller. Exit code 0
// written, 1 not opened, 2 written but not committed, 3 set-up failed.
run_result write_as_writer_without_folder(const std::string& folder, const std::string& name,
                                          const std::string& text) {
  return run_in_child([&] {
    if (geteuid() == 0 && (setgid(other_user) != 0 || setuid(other_user) != 0)) return 3;
    // Without this the test would pass through the ordinary rename and prove nothing.
    if (access(folder.c_str(), W_OK) == 0) return 3;
    replacing_file out(name);
    if (!out.file()) return 1;
    std::fputs(text.c_str(), out.file());
    return out.commit() ? 0 : 2;
  });
}

}  // namespace

// A folder that takes no new file, holding an old file that may be written: the
// file is written in place, said so on standard error; a new file still fails.
TEST(ReplacingFile, ReadOnlyFolderWritesTheOldFileInPlace) {
  temp_folder folder;
  const std::string locked = folder.file("locked");
  fs::create_directories(locked);
  const std::string name = locked + "/b.bnk";
  write_text_file(name, "old contents");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(name.c_str(), other_user, other_user), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);  // the other user may pass through
  }
  const ino_t inode = status_of(name).st_ino;
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

  const run_result in_place = write_as_writer_without_folder(locked, name, "new");
  const run_result fresh = write_as_writer_without_folder(locked, locked + "/new.bnk", "new");
  chmod(locked.c_str(), 0755);  // so that the folder can be removed

  ASSERT_NE(in_place.exit_code, 3) << "the writer could create files in the folder";
  EXPECT_EQ(in_place.exit_code, 0);
  EXPECT_EQ(in_place.output, "The folder of " + name + " is not writable: the file is written in place.\n");
  EXPECT_EQ(read_file(name), "new");
  EXPECT_EQ(status_of(name).st_ino, inode);
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_EQ(fresh.output, "");
  EXPECT_EQ(folder_entries(locked), std::vector<std::string>{"b.bnk"});
}
