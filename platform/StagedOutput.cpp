#include "platform/StagedOutput.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/Errors.h"
#include "platform/Interruption.h"
#include "platform/OutputNames.h"
#include "platform/SystemCalls.h"

namespace orolith {

namespace {

[[noreturn]] void Fail(const std::string& path, int errnum) {
  throw FileError(SystemErrorText("Can not create", path, errnum));
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// An earlier file's permissions, owner and group given to the file replacing it.
sys::Status KeepAttributes(const std::string& staged, const struct stat& earlier) {
  const sys::Result<int> opened = sys::Open(staged, O_RDONLY | O_CLOEXEC);
  if (!opened.Ok()) return opened;
  // Giving a file away is for the privileged: where the system refuses, the
  // new file stays the user's, as a copy would be.
  if (earlier.st_uid != ::geteuid() || earlier.st_gid != ::getegid())
    (void)sys::Fchown(opened.value, earlier.st_uid, earlier.st_gid);
  const sys::Status kept = sys::Fchmod(opened.value, earlier.st_mode & 07777);
  (void)sys::Close(opened.value);
  return kept;
}

}  // namespace

StagedOutput::StagedOutput(const std::string& path) : path_(path) {
  const sys::Result<struct stat> existing = sys::Stat(path);
  const std::optional<std::string> followed = IsSpecialName(path) ? std::nullopt : FollowLinks(path);
  if (!followed || (existing.Ok() && !S_ISREG(existing.value.st_mode)))
    throw FileError("Can not create " + path + ": not a plain file");
  target_ = *followed;
  targetDir_ = DirectoryPart(target_);
  if (existing.Ok()) {
    const sys::Status writable = sys::Access(target_, W_OK);
    if (!writable.Ok()) Fail(path_, writable.error);
  }
  for (int attempt = 0;; ++attempt) {
    std::string stage = PartialName(target_);
    // Made and listed as one step, for a stop to remove.
    PartialFiles pending;
    const sys::Status made = sys::MakeDirectory(stage, 0700);
    if (made.Ok()) {
      pending.Add(stage);
      stage_ = std::move(stage);
      present_ = true;
      break;
    }
    if (made.error == EEXIST && attempt < 100) continue;
    Fail(path_, made.error);
  }
  staged_ = stage_ + "/" + target_.substr(targetDir_.size());
}

StagedOutput::~StagedOutput() { Discard(); }

void StagedOutput::Discard() {
  PartialFiles pending;
  RemoveStage(pending);
}

void StagedOutput::RemoveStage(PartialFiles& pending) {
  if (!present_) return;
  std::error_code ignored;
  std::filesystem::remove_all(stage_, ignored);
  pending.Remove(stage_);
  present_ = false;
}

std::string StagedOutput::InTargetTerms(std::string text) const {
  ReplaceAll(text, staged_, path_);
  ReplaceAll(text, stage_ + "/", targetDir_);
  return text;
}

bool StagedOutput::ReachedFileSizeLimit() const {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  // None lets a byte through, and a writer may remove the file it could
  // not write.
  if (limit.rlim_cur == 0) return true;
  std::error_code listed;
  for (const auto& entry : std::filesystem::directory_iterator(stage_, listed)) {
    std::error_code sized;
    const std::uintmax_t size = entry.file_size(sized);
    if (!sized && size >= limit.rlim_cur) return true;
  }
  return false;
}

void StagedOutput::Commit() {
  const std::string mainName = staged_.substr(stage_.size() + 1);
  std::vector<std::string> names;
  std::error_code listed;
  for (const auto& entry : std::filesystem::directory_iterator(stage_, listed))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // The files go in place and the directory goes as one step: a stop finds
  // either all of them in place or none.
  PartialFiles pending;
  if (listed) {
    RemoveStage(pending);
    Fail(path_, listed.value());
  }
  // The main file last: until it is in place, a reader finds the earlier one.
  std::sort(names.begin(), names.end());
  names.erase(std::remove(names.begin(), names.end(), mainName), names.end());
  names.push_back(mainName);

  struct Placed {
    std::string target;
    std::string kept;  // the earlier file's second name; empty: none kept
    bool existed;
  };
  std::vector<Placed> placed;
  auto putBack = [&] {
    for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
      if (!p->kept.empty()) (void)sys::Rename(p->kept, p->target);
      else if (!p->existed) (void)sys::Unlink(p->target);
    }
    RemoveStage(pending);
  };
  for (const std::string& name : names) {
    const bool isMain = name == mainName;
    const std::string target = isMain ? target_ : targetDir_ + name;
    const std::string shown = isMain ? path_ : target;
    const std::string staged = stage_ + "/" + name;
    const sys::Result<struct stat> earlier = sys::Lstat(target);
    Placed p{target, {}, earlier.Ok()};
    if (p.existed) {
      sys::Status refused;
      if (S_ISDIR(earlier.value.st_mode)) refused.error = EISDIR;
      else if (S_ISREG(earlier.value.st_mode)) {
        refused = sys::Access(target, W_OK);
        if (refused.Ok()) refused = KeepAttributes(staged, earlier.value);
      }
      if (!refused.Ok()) {
        putBack();
        Fail(shown, refused.error);
      }
      // Swapped rather than renamed over: as atomic, and ext4 then neither
      // starts writing the new file back nor frees the old one inside the
      // call, both on the user's clock. The old file, under the staged name
      // now, goes with the directory, or back if a later move fails.
      const sys::Status swapped = sys::Exchange(staged, target);
      if (swapped.Ok()) {
        p.kept = staged;
        placed.push_back(std::move(p));
        continue;
      }
      if (swapped.error != EINVAL && swapped.error != ENOSYS && swapped.error != EOPNOTSUPP) {
        putBack();
        Fail(shown, swapped.error);
      }
      const std::string kept = stage_ + "/.kept-" + name;
      if (sys::Link(target, kept).Ok()) p.kept = kept;
    }
    const sys::Status moved = sys::Rename(staged, target);
    if (!moved.Ok()) {
      putBack();
      Fail(shown, moved.error);
    }
    placed.push_back(std::move(p));
  }
  RemoveStage(pending);
}

}  // namespace orolith
