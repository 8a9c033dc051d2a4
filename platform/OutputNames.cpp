/*
 * Finds the file a target really names, and the name of the new file written beside it.
 * FollowLinks resolves symbolic links one hop at a time, taking a relative link text from the
 * link's own directory, and PartialName builds a hidden name in that same directory.
 */
#include "platform/OutputNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <random>

#include "platform/SystemCalls.h"

namespace orolith {

bool IsSpecialName(const std::string& path) { return path.starts_with("/dev/") || path.starts_with("/proc/"); }

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    const sys::Result<struct stat> st = sys::Lstat(path);
    // A path that lstat cannot see ends the chain as it stands, so a target not yet made is still
    // returned.
    if (!st.Ok() || !S_ISLNK(st.value.st_mode)) return path;
    const sys::Result<std::string> text = sys::ReadLink(path);
    if (!text.Ok() || text.value.empty()) return path;
    path = text.value.front() == '/' ? text.value : DirectoryPart(path) + text.value;
    if (IsSpecialName(path)) return std::nullopt;
  }
  return std::nullopt;
}

std::string PartialName(const std::string& target) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  std::string suffix = ".partial-";
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  const std::string directory = DirectoryPart(target);
  std::string name = target.substr(directory.size());
  // The whole must fit NAME_MAX: 1 for the leading dot and 15 for the suffix, so where NAME_MAX is
  // 255 the target's name keeps at most 239 characters.
  const std::size_t room = NAME_MAX - 1 - suffix.size();
  if (name.size() > room) name.resize(room);
  return directory + "." + name + suffix;
}

}  // namespace orolith
