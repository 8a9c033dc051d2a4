// The text conversion's output: a line "latitude,longitude,height" ended by
// CR LF for every node that holds a height, rows north to south, columns
// west to east, no-data nodes left out. A grid in another coordinate system
// writes "easting,northing,height" (its first axis, then its second). The
// positions are written in the general number format with the given decimal
// separator, 16-bit heights in plain decimal and floating-point ones in the
// shortest decimal form that reads back as the same float. Past the 180th
// meridian the longitudes go on growing. Asked for, a first line names the
// columns and the coordinate system:
//   latitude,longitude,height # WGS 84 (EPSG:4326)
//   easting,northing,height # WGS 84 / UTM zone 32N (EPSG:32632)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/Sink.h"
#include "platform/BufferedOutputFile.h"
#include "platform/NumberFormat.h"

namespace orolith {

// "<records> records", the message that ends a text conversion.
std::string RecordsMessage(std::int64_t records);

class TextSink : public RowSink {
 public:
  // The file is made only once the conversion begins writing (FileError
  // "Can not create <path>: ...") and replaces an earlier one only when
  // complete ("Can not write <path>: ..." on the way).
  explicit TextSink(std::string path, char separator = DecimalSeparator());
  ~TextSink() override;

  std::int64_t Records() const override { return records_; }
  // Whether the first line names the columns (by default it does not).
  void SetColumnHeader(bool on) { columnHeader_ = on; }

 protected:
  void Begin(const GridGeometry& grid) override;
  void WriteRows(RowSpan rows, const HeightBlock& heights) override;
  void Finish() override;

 private:
  struct Texts;
  std::string path_;
  char separator_;
  bool columnHeader_ = false;
  const GridGeometry* grid_ = nullptr;
  std::unique_ptr<BufferedOutputFile> out_;
  std::unique_ptr<Texts> texts_;
  std::int64_t records_ = 0;
};

}  // namespace orolith
