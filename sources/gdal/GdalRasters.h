// Raster tiles read through GDAL: any single-band raster GDAL opens that is
// north-up on WGS 84 latitude and longitude (or names no coordinate system
// at all), a file inside a .zip read in place. Files that only point
// elsewhere (a virtual raster, a web service) are not followed. A program that links this
// library calls UseGdalRasters() once before it loads a source.
//
// Reads are made window-first, through the file's blocks, the blocks of one
// read decoded on every core (at most 8; GDAL_NUM_THREADS sets how many),
// each thread through a handle of its own on the file; GDAL's block cache
// is held as StartGdal holds it (GdalLibrary.h).
#pragma once

#include <cstdint>
#include <string>

namespace orolith {

// Installs GDAL's opener for the sources (InstallRasterOpener), once.
void UseGdalRasters();

// The file GDAL reads for path: the raster inside a .zip (/vsizip/...), the
// path itself otherwise. Raises an Error naming the archive when it holds
// no raster or several with none of its own name.
std::string GdalPathOf(const std::string& path);

}  // namespace orolith
