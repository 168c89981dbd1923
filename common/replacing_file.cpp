#include "common/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

replacing_file::replacing_file(std::string target) : target_(std::move(target)) {
  struct stat status;
  if (stat(target_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    return;
  }
  std::string name = target_ + ".partial-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int descriptor = mkstemp(buffer.data());
  if (descriptor < 0) return;
  // mkstemp makes the file private; the finished file gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  file_ = fdopen(descriptor, "wb");
  if (!file_) {
    close(descriptor);
    unlink(buffer.data());
    return;
  }
  temporary_ = buffer.data();
}

replacing_file::~replacing_file() { discard(); }

bool replacing_file::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0;
  if (ok && !temporary_.empty()) ok = fsync(fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (temporary_.empty()) return ok;
  if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  temporary_.clear();
  return ok;
}

void replacing_file::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}
