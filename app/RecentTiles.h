// The tiles (or tile sets) loaded last, newest first, as "File > Recent
// tiles" lists them and the settings keep them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orolith {

inline constexpr std::size_t kRecentTileCount = 8;

// list with path in front: an earlier mention of it is dropped and the list
// held to kRecentTileCount, the oldest going first.
std::vector<std::string> WithRecentTile(std::vector<std::string> list, const std::string& path);

// list without path (every mention of it).
std::vector<std::string> WithoutRecentTile(std::vector<std::string> list, const std::string& path);

}  // namespace orolith
