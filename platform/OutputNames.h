// How a file that replaces its target only when complete finds the target
// and names the new file beside it; shared by the writers that do so.
#pragma once

#include <optional>
#include <string>

namespace orolith {

// Names that stand for devices and open descriptors, whatever they lead to.
bool IsSpecialName(const std::string& path);

// The directory part of path with its final "/" ("" for a bare name).
std::string DirectoryPart(const std::string& path);

// The file a chain of symbolic links from path ends at, which need not
// exist yet; nothing when the chain leads to a special name or does not end.
std::optional<std::string> FollowLinks(std::string path);

// ".NAME.partial-XXXXXX" beside target, the X random letters and the name
// shortened where the whole would be too long for the file system.
std::string PartialName(const std::string& target);

}  // namespace orolith
