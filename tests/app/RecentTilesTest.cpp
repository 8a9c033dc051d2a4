/*
 * Checks the list of recently loaded tiles. WithRecentTile puts the loaded path first, drops any
 * earlier copy of it, and keeps at most eight paths. WithoutRecentTile removes one path and leaves
 * the list unchanged when the path is absent.
 */
#include "app/RecentTiles.h"

#include <gtest/gtest.h>

namespace orolith {
namespace {

using List = std::vector<std::string>;

TEST(RecentTiles, NewestFirstEachOnceAtMostEight) {
  struct Case {
    const char* what;
    List before;
    std::string loaded;
    List after;
  };
  const Case cases[] = {
      {"the first", {}, "/a", {"/a"}},
      {"a new one goes first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"one loaded again moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"the newest again", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"the ninth pushes out the oldest",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       "/9",
       {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
      {"a full list keeps all when one moves up",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       "/8",
       {"/8", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
  };
  // Whole vectors are compared, so both the order and the length must match, and the case's
  // description labels any failure.
  for (const Case& c : cases) EXPECT_EQ(WithRecentTile(c.before, c.loaded), c.after) << c.what;
  EXPECT_EQ(WithoutRecentTile({"/a", "/b", "/c"}, "/b"), (List{"/a", "/c"}));
  EXPECT_EQ(WithoutRecentTile({"/a"}, "/x"), (List{"/a"}));
}

}  // namespace
}  // namespace orolith
