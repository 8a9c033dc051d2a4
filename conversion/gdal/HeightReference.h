// What heights are measured from: a geoid (EGM96, EGM2008, or one a grid
// file gives) or the WGS 84 ellipsoid, and the stage that moves heights from
// one to another through PROJ and its geoid grids. SRTM and the 30" tiles
// give heights above EGM96, Copernicus above EGM2008; GNSS, InSAR and
// photogrammetry work above the ellipsoid, and mixing them gives jumps of
// tens of metres.
//
// A height above the ellipsoid is the height above a geoid plus the geoid's
// undulation there, N. PROJ gives N at the nodes of the geoid's grid, and
// between them, as PROJ itself does, it is interpolated bilinearly: the
// heights equal PROJ's own transformation of every sample, while PROJ is
// asked only once per node of the geoid's grid rather than once per sample.
#pragma once

#include <memory>
#include <string>

#include "conversion/Conversion.h"
#include "conversion/Grid.h"
#include "sources/TileSet.h"

namespace orolith {

enum class HeightSurface { Egm96, Egm2008, Ellipsoid, GeoidGrid };

struct HeightReference {
  HeightSurface Surface = HeightSurface::Egm96;
  // The geoid grid's file (one PROJ reads: GeoTIFF, GTX), for GeoidGrid.
  std::string GridFile;

  // "EGM96", "EGM2008", "the WGS 84 ellipsoid" or the grid file's path.
  std::string Name() const;
  friend bool operator==(const HeightReference&, const HeightReference&) = default;
};

// "egm96", "egm2008" and "ellipsoid" (in any case) name their surfaces;
// any other word is the path of a geoid grid file.
HeightReference HeightReferenceNamed(const std::string& word);

// What the source's heights lie above: EGM96 for the 30" tiles and SRTM.
HeightReference HeightReferenceOf(const TileSet& source);

// A change of the heights' reference from one surface to another, its
// geoids found when it is made: a conversion that would fail for want of a
// grid is refused before anything is written.
class HeightChange {
 public:
  // Raises an Error when PROJ cannot give a geoid: for EGM96 and EGM2008 a
  // grid PROJ does not find (naming the file to get and where PROJ looks
  // for it), for a grid file one that cannot be read (naming it).
  HeightChange(HeightReference from, HeightReference to);

  const HeightReference& From() const { return from_; }
  const HeightReference& To() const { return to_; }
  // Whether heights change at all (the two references differ).
  bool Changes() const { return !(from_ == to_); }

  // The stage that gives the heights of the grid before it above To(), as
  // 32-bit floats (no data stays no data, as NaN; where a geoid's grid does
  // not reach, heights are no data too). It reads the grid's own rows and
  // needs a grid on latitude and longitude.
  StageMaker Stage() const;

 private:
  HeightReference from_;
  HeightReference to_;
};

}  // namespace orolith
