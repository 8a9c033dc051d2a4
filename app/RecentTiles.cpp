/*
 * Keeps the recent-tiles list. A path is moved or added to the front and the list cut to
 * kRecentTileCount; removal drops every copy of the path.
 */
#include "app/RecentTiles.h"

#include <algorithm>

namespace orolith {

std::vector<std::string> WithRecentTile(std::vector<std::string> list, const std::string& path) {
  list = WithoutRecentTile(std::move(list), path);
  list.insert(list.begin(), path);
  if (list.size() > kRecentTileCount) list.resize(kRecentTileCount);
  return list;
}

std::vector<std::string> WithoutRecentTile(std::vector<std::string> list, const std::string& path) {
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  return list;
}

}  // namespace orolith
