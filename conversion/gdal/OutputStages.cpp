/*
 * Turns an OutputChange into stage makers in their running order: the heights' stage first, added
 * only when the two references differ, then the target grid's stage.
 */
#include "conversion/gdal/OutputStages.h"

#include "conversion/gdal/HeightReference.h"
#include "conversion/gdal/TargetGridStage.h"

namespace orolith {

std::vector<StageMaker> OutputStages(const OutputChange& change, const TileSet& source) {
  std::vector<StageMaker> stages;
  if (change.HeightsFrom || change.HeightsTo) {
    const HeightReference from =
        change.HeightsFrom ? HeightReferenceNamed(*change.HeightsFrom) : HeightReferenceOf(source);
    // The HeightChange is built whenever either word is given, so a geoid that cannot be had
    // raises its Error even when nothing would change.
    const HeightChange heights(from, change.HeightsTo ? HeightReferenceNamed(*change.HeightsTo) : from);
    if (heights.Changes()) stages.push_back(heights.Stage());
  }
  if (change.Target) stages.push_back(TargetGridStageMaker(*change.Target));
  return stages;
}

}  // namespace orolith
