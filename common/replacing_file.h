// Writing a file without losing the old one: the new contents go to a temporary
// file in the same folder, which replaces the old file by rename only once it is
// complete and closed. A failed or abandoned write leaves the old file as it was
// (a full disk while writing over a good picture or bank loses nothing).
#pragma once

#include <cstdio>
#include <string>

class replacing_file {
 public:
  // Opens the temporary file, named ".partial-" and six random characters, beside
  // the file to replace. A symbolic link to an existing file is followed: the
  // file it names gets the new contents and keeps its mode and owner, and the
  // link stays. A target that exists and is not a regular file (a device, a pipe)
  // is written directly, since it cannot be replaced; so is an existing file in a
  // folder that takes no new file, with a note on standard error.
  // SIGHUP, SIGINT and SIGTERM remove the temporary files still open and then end
  // the process as they would have (unless the program ignores them or handles
  // them itself).
  explicit replacing_file(std::string target);
  ~replacing_file();  // discards what was not committed
  replacing_file(const replacing_file&) = delete;
  replacing_file& operator=(const replacing_file&) = delete;

  // Null when the file could not be opened.
  std::FILE* file() const { return file_; }
  // Flushes, closes and puts the new file in the target's place. False when any
  // of it failed: the temporary file is removed and the target left as it was.
  bool commit();
  // Closes and removes the temporary file; the target stays as it was.
  void discard();

 private:
  void forget_temporary();

  std::string target_;     // the file to replace, links resolved
  std::string temporary_;  // empty when writing directly
  int slot_ = -1;          // where the signal handler finds temporary_, -1 for none
  std::FILE* file_ = nullptr;
};
