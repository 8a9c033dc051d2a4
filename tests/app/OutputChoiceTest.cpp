// The output grid's choice as the settings keep it: what was chosen comes
// back as it was, and entries edited by hand into nonsense give the
// defaults rather than a choice nobody made.
#include <gtest/gtest.h>

#include "app/OutputChoice.h"

namespace orolith {
namespace {

TEST(OutputChoice, ComesBackFromItsEntries) {
  OutputChoice typed;
  typed.Crs = CrsChoice::Typed;
  typed.TypedCrs = "+proj=laea +lat_0=52 +lon_0=10 +ellps=GRS80";
  typed.Spacing = 12.5;
  typed.Method = Resampling::Average;
  typed.HeightsFrom = "egm2008";
  typed.HeightsTo = "/data/geoids/my geoid.tif";
  OutputChoice utm;
  utm.Crs = CrsChoice::Utm;
  OutputChoice coarser;
  coarser.Spacing = 0.025;
  for (const OutputChoice& c : {OutputChoice{}, typed, utm, coarser}) EXPECT_EQ(OutputChoiceFrom(EntriesOf(c)), c);
  // Only a projected grid or another spacing is a target grid.
  EXPECT_FALSE(OutputChoice{}.Target());
  EXPECT_EQ(utm.Target()->Crs, "utm");
  EXPECT_EQ(coarser.Target()->Crs, "");
}

TEST(OutputChoice, NonsenseEntriesGiveTheDefaults) {
  const OutputChoice read = OutputChoiceFrom({{"Crs", "mercator"},
                                              {"Spacing", "-5"},
                                              {"Resampling", "lanczos"},
                                              {"HeightsFrom", ""}});
  EXPECT_EQ(read, OutputChoice{});
  EXPECT_EQ(OutputChoiceFrom({{"Crs", "typed"}, {"TypedCrs", ""}}).Crs, CrsChoice::Own);
  EXPECT_FALSE(OutputChoiceFrom({{"Spacing", "12 m"}}).Spacing);
}

TEST(OutputChoice, SpacingAsTyped) {
  EXPECT_EQ(SpacingFromText(" 0,5 ", ','), 0.5);
  EXPECT_EQ(SpacingFromText("0.5", ','), 0.5);
  EXPECT_EQ(SpacingFromText("1e3", '.'), 1000.0);
  EXPECT_FALSE(SpacingFromText("", '.'));
  EXPECT_FALSE(SpacingFromText("1 km", '.'));
}

TEST(OutputChoice, TheCommandNamesTheChoice) {
  OutputChoice utm;
  utm.Crs = CrsChoice::Utm;
  EXPECT_EQ(OutputGridCommandText(utm, UtmZone{32, true}), "&Output grid: UTM zone 32N (EPSG:32632)...");
  EXPECT_EQ(OutputGridCommandText(utm, std::nullopt), "&Output grid: UTM zone of the window...");
  // A "&" of the user's is shown, not taken for a mnemonic.
  OutputChoice typed;
  typed.Crs = CrsChoice::Typed;
  typed.TypedCrs = "EPSG:3035";
  typed.HeightsTo = "/data/R&D/geoid.tif";
  EXPECT_EQ(OutputGridCommandText(typed, std::nullopt), "&Output grid: EPSG:3035, heights to geoid.tif...");
  typed.HeightsTo = "/data/geoid&more.tif";
  EXPECT_EQ(OutputGridCommandText(typed, std::nullopt), "&Output grid: EPSG:3035, heights to geoid&&more.tif...");
}

}  // namespace
}  // namespace orolith
