#include "conversion/gdal/ContourSink.h"

#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) fixed += ',';
    fixed += Exact(levels[i]);
  }
  return {fixed};
}

struct CloseDataset {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};

// The layer the contour generator draws into, while the lines are written
// into the output on a thread of their own: drawing and writing each take
// most of a processor. The lines reach the output in the order drawn,
// handed over in batches (one lock for many lines), a bounded number
// waiting at a time. The writing thread makes every call on the output from
// the first line on: it begins the output's transaction where the format
// has them (a GeoPackage would otherwise commit every line on its own) and
// commits it.
class LineWriter final : public OGRLayer {
 public:
  // The lines carry their number in field idField and their height in
  // heightField.
  LineWriter(GDALDataset& out, OGRLayer& layer, int idField, int heightField)
      : out_(out), layer_(layer), idField_(idField), heightField_(heightField) {
    SetDescription(layer.GetDescription());
    writer_ = std::thread([this] { WriteLines(); });
  }
  ~LineWriter() override { Finish(); }

  // Waits for the lines drawn to be written and the transaction committed.
  // What GDAL reported meanwhile, and whether every line was written.
  bool Finish() {
    HandOver(true);
    if (writer_.joinable()) writer_.join();
    return !failed_;
  }
  const std::vector<std::string>& Failures() const { return failures_; }
  std::optional<int> RoomRefused() const { return roomRefused_; }

  OGRFeatureDefn* GetLayerDefn() override { return layer_.GetLayerDefn(); }
  void ResetReading() override {}
  OGRFeature* GetNextFeature() override { return nullptr; }
  int TestCapability(const char* capability) override { return EQUAL(capability, OLCSequentialWrite); }

 protected:
  OGRErr ICreateFeature(OGRFeature* feature) override {
    // The line's vertices are taken over, not copied: the generator drops
    // its feature once it is handed on.
    Line line;
    line.geometry.reset(feature->StealGeometry());
    line.id = *feature->GetRawFieldRef(idField_);
    line.height = *feature->GetRawFieldRef(heightField_);
    drawn_.push_back(std::move(line));
    if (drawn_.size() == kBatch && !HandOver(false)) return OGRERR_FAILURE;
    return OGRERR_NONE;
  }

 private:
  // A line as drawn: its vertices and its two fields (numbers, held as
  // GDAL holds them).
  struct Line {
    std::unique_ptr<OGRGeometry> geometry;
    OGRField id, height;
  };

  static constexpr std::size_t kBatch = 256;
  static constexpr std::size_t kWaitingLines = 16 * kBatch;

  // Hands the lines drawn to the writer, waiting while too many wait; last:
  // no more lines come. False when the writer failed.
  bool HandOver(bool last) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return waiting_.size() < kWaitingLines || failed_ || finished_; });
      if (failed_ || finished_) return !failed_;
      waiting_.insert(waiting_.end(), std::make_move_iterator(drawn_.begin()), std::make_move_iterator(drawn_.end()));
      finished_ = last;
    }
    drawn_.clear();
    ready_.notify_one();
    return true;
  }

  void WriteLines() {
    GdalMessages messages;  // this thread's
    const bool transaction = out_.TestCapability(ODsCTransactions) && out_.StartTransaction() == OGRERR_NONE;
    bool written = true;
    std::vector<Line> lines;
    // One feature carries every line in turn.
    OGRFeature feature(layer_.GetLayerDefn());
    while (written) {
      {
        // Every line waiting, taken at once.
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !waiting_.empty() || finished_; });
        if (waiting_.empty()) break;
        lines.swap(waiting_);
      }
      room_.notify_one();
      for (Line& line : lines) {
        if (!written) break;
        feature.SetFID(OGRNullFID);
        feature.SetField(idField_, &line.id);
        feature.SetField(heightField_, &line.height);
        feature.SetGeometryDirectly(line.geometry.release());
        written = layer_.CreateFeature(&feature) == OGRERR_NONE;
      }
      lines.clear();
    }
    if (written && transaction) written = out_.CommitTransaction() == OGRERR_NONE;
    std::lock_guard lock(mutex_);
    failed_ = !written;
    failures_ = messages.failures;
    roomRefused_ = messages.roomRefused;
    room_.notify_all();
  }

  GDALDataset& out_;
  OGRLayer& layer_;
  const int idField_, heightField_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<Line> drawn_;    // the generator's thread's
  std::vector<Line> waiting_;  // handed over
  bool finished_ = false;
  bool failed_ = false;
  std::vector<std::string> failures_;
  std::optional<int> roomRefused_;
  std::thread writer_;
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
  messages.Clear();
  std::unique_ptr<GDALDataset, CloseDataset> out(
      driver.Create(staged.StagedPath().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  auto failure = [&](const char* otherwise) { return cannotWrite(WriteFailure(staged, messages, otherwise)); };
  if (!out) throw failure("GDAL could not create it");
  OGRLayer* layer = out->CreateLayer(kContourLayer, &crs, wkbLineString, nullptr);
  OGRFieldDefn id(kContourIdField, OFTInteger);
  id.SetWidth(8);  // as gdal_contour has it
  OGRFieldDefn height(kContourHeightField, OFTReal);
  if (!layer || layer->CreateField(&id) != OGRERR_NONE || layer->CreateField(&height) != OGRERR_NONE)
    throw failure("GDAL could not make its layer");
  // Where the format put them (KML has fields of its own before them).
  const int idField = layer->GetLayerDefn()->GetFieldIndex(kContourIdField);
  const int heightField = layer->GetLayerDefn()->GetFieldIndex(kContourHeightField);
  if (idField < 0 || heightField < 0) throw failure("GDAL could not make its layer");

  CPLStringList options;
  options.AddString(("ID_FIELD=" + std::to_string(idField)).c_str());
  options.AddString(("ELEV_FIELD=" + std::to_string(heightField)).c_str());
  options.AddString(("NODATA=" + Exact(noData)).c_str());
  for (const std::string& o : LevelOptions(request_)) options.AddString(o.c_str());

  LineWriter lines(*out, *layer, idField, heightField);
  const CPLErr made = GDALContourGenerateEx(GDALRasterBand::ToHandle(source->GetRasterBand(1)),
                                            OGRLayer::ToHandle(&lines), options.List(), &GdalProgress, &progress);
  const bool written = lines.Finish();
  // The writer's failures came first.
  messages.failures.insert(messages.failures.begin(), lines.Failures().begin(), lines.Failures().end());
  if (!messages.roomRefused) messages.roomRefused = lines.RoomRefused();
  // Closing writes what is still held: its failures count as the lines'.
  out.reset();

  progress.CheckStop();
  if (source->ReadFailure()) throw Error(*source->ReadFailure());
  if (made != CE_None || !written || !messages.failures.empty()) throw failure("GDAL could not write the lines");
  staged.Commit();
}

}  // namespace orolith
