#include "platform/Interruption.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/SystemCalls.h"

namespace orolith {

namespace {

// Never destroyed: a stop may come while the process ends.
std::mutex& ListLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::vector<std::string>& List() {
  static auto* list = new std::vector<std::string>;
  return *list;
}

}  // namespace

PartialFiles::PartialFiles() : lock_(ListLock()) {}

void PartialFiles::Add(const std::string& path) { List().push_back(path); }

void PartialFiles::Remove(const std::string& path) {
  std::vector<std::string>& list = List();
  std::erase(list, path);
}

void PartialFiles::RemoveFiles() {
  for (const std::string& path : List()) {
    if (sys::Unlink(path).Ok()) continue;
    // A directory of partial files goes with all in it.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  List().clear();
}

void EndOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
      int signal = 0;
      while (sigwait(&stops, &signal) != 0) {
      }
      // Held to the end: no partial file is put in place after this.
      PartialFiles held;
      held.RemoveFiles();
      // The shell's prompt starts on a line of its own, not after a progress
      // bar or the terminal's "^C".
      if (::isatty(STDERR_FILENO) == 1) (void)!::write(STDERR_FILENO, "\n", 1);
      ::_exit(ExitStatusOfSignal(signal));
    }).detach();
  });
}

void FailWritesPastTheFileSizeLimit() {
  // Ignored, the signal is not sent, and the write that reaches the limit
  // writes what fits and the next one fails.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace orolith
