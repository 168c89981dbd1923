#include "common/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// The temporary files open now, for the signal handler, which may neither
// allocate nor lock: fixed storage, each slot free, being filled or holding a
// name to remove. A program has one or two replacing files open at a time.
enum slot_state : int { slot_free, slot_filling, slot_named };
struct temporary_slot {
  std::atomic<int> state{slot_free};
  char name[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
temporary_slot temporary_files[8];

constexpr int removing_signals[] = {SIGHUP, SIGINT, SIGTERM};

void remove_temporary_files(int signal_number) {
  for (temporary_slot& slot : temporary_files)
    if (slot.state.load() == slot_named) unlink(slot.name);
  // The handler was reset to the default on entry, and the signal is blocked
  // until it returns: then the raised signal ends the process as it would have.
  raise(signal_number);
}

void install_signal_handlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = remove_temporary_files;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : removing_signals) sigaddset(&action.sa_mask, s);
    for (int s : removing_signals) {
      // An ignored signal (a run under nohup) or the program's own handler stays.
      struct sigaction old {};
      if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
        sigaction(s, &action, nullptr);
    }
  });
}

// -1 when every slot is taken or the name does not fit: the file is then only
// left behind by a signal.
int remember_temporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(temporary_files)); ++i) {
    temporary_slot& slot = temporary_files[i];
    int expected = slot_free;
    if (!slot.state.compare_exchange_strong(expected, slot_filling)) continue;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.state.store(slot_named);
    return i;
  }
  return -1;
}

}  // namespace

replacing_file::replacing_file(std::string target) : target_(std::move(target)) {
  struct stat old;
  const bool exists = stat(target_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    file_ = std::fopen(target_.c_str(), "wb");
    return;
  }
  struct stat link;
  if (exists && lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Users link outputs to other disks: the file the link names is replaced.
    if (char* resolved = realpath(target_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  install_signal_handlers();
  // A short name of its own, so that any name the folder takes can be replaced.
  std::string name = target_.substr(0, target_.rfind('/') + 1) + ".partial-XXXXXX";
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    // A folder that takes no new file may still hold an old file that can be
    // written: as the rename cannot happen, write that file in place.
    if (exists && (errno == EACCES || errno == EPERM)) {
      file_ = std::fopen(target_.c_str(), "wb");
      if (file_)
        std::fprintf(stderr, "The folder of %s is not writable: the file is written in place.\n",
                     target_.c_str());
    }
    return;
  }
  slot_ = remember_temporary(name);
  temporary_ = name;
  if (exists) {
    // The replaced file keeps its owner and group as far as this process may
    // give them (another user's file becomes this user's), then its mode, which
    // a change of owner could have cut.
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0 && fchown(descriptor, -1, old.st_gid) != 0) {
      // The folder's usual group, then.
    }
    fchmod(descriptor, old.st_mode & 07777);
  } else {
    // mkstemp makes the file private; a new file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
  }
  file_ = fdopen(descriptor, "wb");
  if (!file_) {
    close(descriptor);
    unlink(temporary_.c_str());
    forget_temporary();
  }
}

replacing_file::~replacing_file() { discard(); }

void replacing_file::forget_temporary() {
  if (slot_ >= 0) temporary_files[slot_].state.store(slot_free);
  slot_ = -1;
  temporary_.clear();
}

bool replacing_file::commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0;
  if (ok && !temporary_.empty()) ok = fsync(fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (temporary_.empty()) return ok;
  if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temporary_.c_str());
  forget_temporary();
  return ok;
}

void replacing_file::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  forget_temporary();
}
