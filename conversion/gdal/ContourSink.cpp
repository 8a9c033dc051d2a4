#include "conversion/gdal/ContourSink.h"

#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "conversion/gdal/GdalSupport.h"
#include "conversion/gdal/GridDataset.h"
#include "platform/Errors.h"
#include "platform/StagedOutput.h"

namespace orolith {

namespace {

// The shortest text that reads back as the same double, whatever the locale.
std::string Exact(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The generator's levels: the given ones, rising and each once, or every
// interval from the offset.
std::vector<std::string> LevelOptions(const ContourRequest& request) {
  if (request.Levels.empty())
    return {"LEVEL_INTERVAL=" + Exact(request.Interval), "LEVEL_BASE=" + Exact(request.Offset)};
  std::vector<double> levels = request.Levels;
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::string fixed = "FIXED_LEVELS=";
  for (std::size_t i = 0; i < levels.size(); ++i) fixed += (i ? "," : "") + Exact(levels[i]);
  return {fixed};
}

struct CloseDataset {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

}  // namespace

void ContourSink::Write(GridReader& grid, ConversionProgress& progress) {
  const GridGeometry& geometry = grid.Geometry();
  const std::string& path = request_.OutputPath;
  auto cannotWrite = [&](const std::string& why) { return CannotWrite(path, why); };

  GdalMessages messages;
  GDALDriver& driver = WritingFormat(request_.Driver, GDAL_DCAP_VECTOR, path, geometry);

  // 16-bit heights go in as they are, with their code; floating-point ones
  // with a no-data value no height takes.
  const bool samples = geometry.Type == HeightType::Int16;
  const double noData =
      samples || std::isfinite(geometry.NoData) ? geometry.NoData : -std::numeric_limits<float>::max();
  std::optional<GridDataset> source;
  OGRSpatialReference crs;
  try {
    source.emplace(grid, samples ? GDT_Int16 : GDT_Float32, noData);
    crs = GridSpatialReference(geometry);
  } catch (const Error& e) {
    throw cannotWrite(e.what());
  }

  StagedOutput staged(path);
  messages.failures.clear();
  std::unique_ptr<GDALDataset, CloseDataset> out(
      driver.Create(staged.StagedPath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  auto failure = [&](const char* otherwise) {
    return cannotWrite(staged.InTargetTerms(messages.failures.empty() ? otherwise : messages.failures.front()));
  };
  if (!out) throw failure("GDAL could not create it");
  OGRLayer* layer = out->CreateLayer(kContourLayer, &crs, wkbLineString, nullptr);
  OGRFieldDefn id(kContourIdField, OFTInteger);
  OGRFieldDefn height(kContourHeightField, OFTReal);
  if (!layer || layer->CreateField(&id) != OGRERR_NONE || layer->CreateField(&height) != OGRERR_NONE)
    throw failure("GDAL could not make its layer");

  CPLStringList options;
  options.AddString(("ID_FIELD=" + std::to_string(layer->GetLayerDefn()->GetFieldIndex(kContourIdField))).c_str());
  options.AddString(
      ("ELEV_FIELD=" + std::to_string(layer->GetLayerDefn()->GetFieldIndex(kContourHeightField))).c_str());
  options.AddString(("NODATA=" + Exact(noData)).c_str());
  for (const std::string& o : LevelOptions(request_)) options.AddString(o.c_str());

  // One transaction for all the lines where the format has them (a
  // GeoPackage would otherwise commit every line on its own).
  const bool transaction = out->TestCapability(ODsCTransactions) && out->StartTransaction() == OGRERR_NONE;
  const CPLErr made = GDALContourGenerateEx(GDALRasterBand::ToHandle(source->GetRasterBand(1)),
                                            OGRLayer::ToHandle(layer), options.List(), &GdalProgress, &progress);
  const bool committed = !transaction || (made == CE_None && out->CommitTransaction() == OGRERR_NONE);
  // Closing writes what is still held: its failures count as the lines'.
  out.reset();

  progress.CheckStop();
  if (source->ReadFailure()) throw Error(*source->ReadFailure());
  if (made != CE_None || !committed || !messages.failures.empty()) throw failure("GDAL could not write the lines");
  staged.Commit();
}

}  // namespace orolith
