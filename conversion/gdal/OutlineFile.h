// An outline read from any vector file GDAL's vector library reads
// (GeoJSON, KML and KMZ, shapefile, GeoPackage, ...): the polygons and
// multipolygons of one layer, holes kept, in any coordinate system GDAL
// knows, brought to WGS 84 latitude and longitude and placed in the source's
// frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/Outline.h"
#include "sources/TileSet.h"

namespace orolith {

// Reads the layer named layer (the first when empty) of the vector file at
// path as an outline of source:
//  - every polygon, multipolygon and curved polygon of its features, other
//    geometries passed over; a file without a coordinate system is taken
//    as WGS 84 longitude and latitude;
//  - rings whose neighbouring points lie more than 180 degrees of
//    longitude apart cross the 180th meridian; parts split at it, or given
//    past it, come together as one area on the side where they lie
//    closest, placed on the source's longitudes (on a set round the globe
//    from its west edge on, so that an area across the meridian goes on
//    past 180 east);
//  - a ring that crosses itself (any polygon GDAL finds invalid) is mended
//    with GDAL's MakeValid, and notes gets a line saying so.
// Raises an Error naming the file when it cannot be opened or read as
// vector data, has no such layer (naming those it has), holds no polygon
// in the layer, cannot be brought to WGS 84, has an invalid polygon GDAL
// cannot mend, or does not meet the source (WindowOfOutline).
std::shared_ptr<const Outline> ReadOutline(const std::string& path, const std::string& layer, const TileSet& source,
                                           std::vector<std::string>& notes);

// The names of the layers of the vector file at path, in the file's order,
// for the user to choose from. Raises an Error naming the file when GDAL
// reads no vector data from it.
std::vector<std::string> OutlineLayers(const std::string& path);

}  // namespace orolith
