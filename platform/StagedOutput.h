// Files written by someone else, a library that takes a file name and may
// write files of its own beside it, that replace their targets only when all
// of them are complete. The writer writes into a new hidden directory beside
// the target (".NAME.partial-XXXXXX", on the same file system), under the
// target's own name so that what it writes beside the file is named as it
// will be; Commit moves every file from there into place. On every other way
// out the directory and all in it are removed, and earlier files stay exactly
// as they were. A killed process may leave the hidden directory behind, never
// a half-written target; a tool stopped by SIGINT or SIGTERM removes it
// (Interruption.h) and puts nothing in place after the stop.
//
// As with OutputFile, a symbolic link as the target is followed (the file it
// leads to is replaced, the files beside it go beside that file) and a target
// the user may not write is refused. A new file gets the permissions the
// writer gives it; an existing one's permissions are kept, and its owner and
// group where the system lets them be given. Unlike OutputFile there is no
// writing in place: a target that is not a plain file, and a directory where
// no new directory may be made, are refused. Every failure raises FileError
// naming the target and the system's reason.
#pragma once

#include <string>

namespace orolith {

class PartialFiles;

class StagedOutput {
 public:
  // Makes the hidden directory beside path ("Can not create <path>: ...").
  explicit StagedOutput(const std::string& path);
  // Without a successful Commit, the directory and all in it go.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Where the writer is to write the main file.
  const std::string& StagedPath() const { return staged_; }
  const std::string& Path() const { return path_; }

  // Moves every file of the hidden directory into the target's directory,
  // replacing files of the same names, the main file last, and removes the
  // directory. All or none: when a move fails, the files moved before it are
  // put back as they were (the earlier file, or no file) and FileError says
  // "Can not create <file>: <reason>". An earlier file is swapped with its
  // new one where the file system can swap two names, else given a second
  // name (a hard link) while it is replaced; where neither can be had, a
  // later failure leaves that one file new.
  void Commit();
  // Removes the hidden directory and everything in it; harmless twice.
  void Discard();

  // text with the hidden directory's names for the files turned into the
  // names they take: for a writer's messages about the files it wrote.
  std::string InTargetTerms(std::string text) const;

  // Whether a file in the hidden directory has grown to the file size limit
  // (RLIMIT_FSIZE), or the limit is 0: a write the writer reports failed, in
  // whatever words, then failed as "File too large".
  bool ReachedFileSizeLimit() const;

 private:
  void RemoveStage(PartialFiles& pending);

  std::string path_;       // as given: the name every message carries
  std::string target_;     // the main file replaced, symbolic links followed
  std::string targetDir_;  // its directory, with the final "/" ("" for here)
  std::string stage_;      // the hidden directory
  std::string staged_;     // the main file in it
  bool present_ = false;   // the hidden directory is there
};

}  // namespace orolith
