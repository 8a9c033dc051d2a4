// Runs a piece of a test in a child process as the unprivileged user
// "nobody", where permissions hold as they do for users (the suite may run
// as root, for whom they do not).
//
// That user reaches only what every user may: not the checkout when it lies
// in a directory others cannot enter (a clone in root's home, mode 700). A
// piece run as nobody works on copies (ReadableCopy) in a directory opened
// to others, never on the checkout's own files.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace orolith::test {

// What work returned in the child; nothing when the child could not become
// nobody. A child that ends any other way raises std::runtime_error.
inline std::optional<std::string> AsNobody(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string answer = work();
    for (std::size_t at = 0; at < answer.size();) {
      const ssize_t n = ::write(channel[1], answer.data() + at, answer.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2))
    throw std::runtime_error("the child running as nobody did not end normally");
  if (WEXITSTATUS(status) == 2) return std::nullopt;
  return answer;
}

// A copy of the file from in dir (which others must be able to enter),
// readable by every user; its path.
inline std::string ReadableCopy(const std::string& from, const std::filesystem::path& dir) {
  const std::filesystem::path to = dir / std::filesystem::path(from).filename();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                       std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  return to.string();
}

}  // namespace orolith::test
