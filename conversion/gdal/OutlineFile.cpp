/*
 * Reads the polygons of one layer of a vector file through GDAL and OGR and turns them into an
 * Outline in WGS 84 longitude and latitude, placed on the source's longitudes. ReadOutline opens
 * the file and picks the layer. When the layer's coordinate system is not WGS 84, allowing for
 * axis order, it sets up a transformation. It then gathers polygons, densifies and transforms
 * them, and makes their rings continuous across the 180th meridian. Invalid polygons are mended,
 * and JoinAcrossMeridian then PlaceOnSource move whole polygons by turns before RingOf copies the
 * rings out.
 */
#include "conversion/gdal/OutlineFile.h"

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/gdal/GdalLibrary.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The polygons of g, flattened out of collections, curves made linear.
void CollectPolygons(const OGRGeometry& g, std::vector<std::unique_ptr<OGRPolygon>>& out) {
  // wkbFlatten drops the Z and M flags, so 3D polygons match here too; points, lines and any other
  // type add nothing.
  switch (wkbFlatten(g.getGeometryType())) {
    case wkbPolygon:
      out.emplace_back(g.toPolygon()->clone());
      break;
    case wkbCurvePolygon: {
      // The linear copy is owned here and recursed into, so whatever polygons it yields are cloned
      // from it before it is freed.
      std::unique_ptr<OGRGeometry> linear(g.getLinearGeometry());
      if (linear) CollectPolygons(*linear, out);
      break;
    }
    case wkbMultiPolygon:
    case wkbMultiSurface:
    case wkbGeometryCollection:
      // The recursion flattens collections nested to any depth.
      for (const OGRGeometry* part : g.toGeometryCollection()) CollectPolygons(*part, out);
      break;
    default:
      break;
  }
}

// A ring's longitudes made continuous: a step of more than half a turn
// between neighbouring points is a crossing of the 180th meridian.
void Unwrap(OGRLinearRing& ring) {
  // Each point is compared with the previous point already unwrapped: 179 then -179 gives a step
  // of -358, so -179 becomes 181, and a ring circling several times can run past 540.
  for (int i = 1; i < ring.getNumPoints(); ++i) {
    double x = ring.getX(i);
    const double before = ring.getX(i - 1);
    while (x - before > 180) x -= 360;
    while (x - before < -180) x += 360;
    ring.setPoint(i, x, ring.getY(i));
  }
}

// A shift of zero leaves the ring untouched.
void Shift(OGRLinearRing& ring, double degrees) {
  if (degrees == 0) return;
  for (int i = 0; i < ring.getNumPoints(); ++i) ring.setPoint(i, ring.getX(i) + degrees, ring.getY(i));
}

void Shift(OGRPolygon& polygon, double degrees) {
  for (OGRLinearRing* ring : polygon) Shift(*ring, degrees);
}

// The polygon's rings continuous, its holes on the turn of its outer ring.
void UnwrapPolygon(OGRPolygon& polygon) {
  OGRLinearRing* outer = polygon.getExteriorRing();
  if (!outer || outer->IsEmpty()) return;
  Unwrap(*outer);
  OGREnvelope box;
  outer->getEnvelope(&box);
  // The middle of the unwrapped outer ring's box is what each hole is brought near.
  const double middle = (box.MinX + box.MaxX) / 2;
  for (int h = 0; h < polygon.getNumInteriorRings(); ++h) {
    OGRLinearRing& hole = *polygon.getInteriorRing(h);
    if (hole.IsEmpty()) continue;
    Unwrap(hole);
    // The hole moves by the whole number of turns that puts its first point nearest the middle:
    // middle 185 and first point -175 give round(360 / 360) = 1, a shift to 185.
    Shift(hole, 360 * std::round((middle - hole.getX(0)) / 360));
  }
}

OutlineRing RingOf(const OGRLinearRing& ring) {
  OutlineRing points;
  for (int i = 0; i < ring.getNumPoints(); ++i) points.push_back({ring.getX(i), ring.getY(i)});
  // The closing point repeating the first is dropped, but a ring of a single point keeps it.
  if (points.size() > 1 && points.front().Lon == points.back().Lon && points.front().Lat == points.back().Lat)
    points.pop_back();
  return points;
}

// Moves whole areas by turns so that the outline is one piece: areas
// split at the 180th meridian come together across the widest gap of
// longitude left between them, which the outline then does not cross.
void JoinAcrossMeridian(std::vector<std::unique_ptr<OGRPolygon>>& polygons) {
  struct Span {
    double West, East;
    OGRPolygon* Polygon;
  };
  std::vector<Span> spans;
  for (auto& p : polygons) {
    OGREnvelope box;
    p->getEnvelope(&box);
    // Each polygon's west edge is brought into [-180, 180): MinX 200 gives floor(380 / 360) = 1
    // and a shift of -360 to -160. The box was taken before the shift, so the span subtracts the
    // same turns.
    const double turns = std::floor((box.MinX + 180) / 360);
    Shift(*p, -360 * turns);
    spans.push_back({box.MinX - 360 * turns, box.MaxX - 360 * turns, p.get()});
  }
  // Spans are sorted by west edge so that the gaps can be found in one pass.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.West < b.West; });
  std::size_t start = 0;
  double reach = spans[0].East;
  // The first candidate is the gap that wraps round from the farthest east edge to the first west
  // edge plus a turn. For spans [-180, -170] and [170, 180] this gives -180 + 360 - 180 = 0.
  double widest = spans[0].West + 360 - std::max_element(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
                                          return a.East < b.East;
                                        })->East;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    // Reach is the farthest east edge so far, so overlapping spans leave no gap. In the example,
    // 170 - (-170) = 340 beats 0, and start becomes 1.
    if (spans[i].West - reach > widest) {
      widest = spans[i].West - reach;
      start = i;
    }
    reach = std::max(reach, spans[i].East);
  }
  // Spans west of the widest gap move one turn east: [-180, -170] becomes [180, 190], next to
  // [170, 180].
  for (std::size_t i = 0; i < start; ++i) Shift(*spans[i].Polygon, 360);
}

// Moves the outline by whole turns onto the source's longitudes: round the
// globe its west edge within the first turn from the box's west edge, else
// where it overlaps the box most.
void PlaceOnSource(std::vector<std::unique_ptr<OGRPolygon>>& polygons, const TileSet& source) {
  OGREnvelope all;
  for (auto& p : polygons) {
    OGREnvelope box;
    p->getEnvelope(&box);
    all.Merge(box);
  }
  const DemTileHeader& h = source.Box();
  // The box's edges lie half a step outside the longitudes of its first and last columns.
  const double boxWest = h.UpperLeftLon - h.StepLon / 2;
  const double boxEast = h.UpperLeftLon + (h.NumCol - 0.5) * h.StepLon;
  double shift = 0;
  if (source.Wraps()) {
    // On a set round the globe, the outline's west edge is brought into [boxWest, boxWest + 360):
    // MinX -190 with boxWest near -180 gives floor of a small negative over 360 = -1, a shift of
    // +360 to 170.
    shift = -360 * std::floor((all.MinX - boxWest) / 360);
  } else {
    // The overlap may be negative. Only a strictly larger overlap a turn away replaces the
    // unshifted placement.
    double best = std::min(all.MaxX, boxEast) - std::max(all.MinX, boxWest);
    for (double turns : {-1.0, 1.0}) {
      const double overlap = std::min(all.MaxX + 360 * turns, boxEast) - std::max(all.MinX + 360 * turns, boxWest);
      if (overlap > best) {
        best = overlap;
        shift = 360 * turns;
      }
    }
  }
  for (auto& p : polygons) Shift(*p, shift);
}

// The file at path opened for its vectors, or the refusal naming it.
GDALDatasetUniquePtr OpenVectors(const std::string& path) {
  StartGdal();
  GdalMessages messages;
  struct stat st{};
  // A missing or unreadable path is refused with the system's own reason from errno before GDAL
  // tries it.
  if (::stat(path.c_str(), &st) != 0) throw Error(SystemErrorText("Can not read the outline", path, errno));
  GDALDatasetUniquePtr file(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!file)
    throw Error("Can not read the outline " + path + ": " +
                (messages.failures.empty() ? std::string("GDAL reads no vector data from it")
                                           : messages.failures.back()));
  return file;
}

std::vector<std::string> LayerNames(GDALDataset& file) {
  std::vector<std::string> names;
  for (OGRLayer* l : file.GetLayers()) names.emplace_back(l->GetName());
  return names;
}

}  // namespace

std::vector<std::string> OutlineLayers(const std::string& path) {
  GDALDatasetUniquePtr file = OpenVectors(path);
  return LayerNames(*file);
}

std::shared_ptr<const Outline> ReadOutline(const std::string& path, const std::string& layerName,
                                           const TileSet& source, std::vector<std::string>& notes) {
  GDALDatasetUniquePtr file = OpenVectors(path);
  GdalMessages messages;
  // Refuse only builds the Error; each caller throws it.
  auto refuse = [&](const std::string& why) { return Error("Can not read the outline " + path + ": " + why); };
  OGRLayer* layer = nullptr;
  if (!layerName.empty()) {
    layer = file->GetLayerByName(layerName.c_str());
    if (!layer) {
      std::string names;
      for (const std::string& name : LayerNames(*file)) names += (names.empty() ? "" : ", ") + name;
      throw refuse("it has no layer " + layerName + (names.empty() ? "" : " (its layers: " + names + ")"));
    }
  } else {
    if (file->GetLayerCount() == 0) throw refuse("it holds no layer");
    layer = file->GetLayer(0);
  }
  const std::string shownLayer = layer->GetName();

  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  // Traditional GIS order keeps x as longitude and y as latitude, as RingOf and the shifts read
  // them.
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toWgs84;
  if (const OGRSpatialReference* crs = layer->GetSpatialRef()) {
    // Longitudes past 180 stay as the file gives them where no
    // transformation is needed.
    const char* const sameExceptAxes[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    // A geographic system equal to WGS 84 but for axis order needs no transformation. A layer with
    // no coordinate system also leaves toWgs84 null, so its coordinates are taken as they are.
    if (!crs->IsSame(&wgs84, sameExceptAxes)) {
      toWgs84.reset(OGRCreateCoordinateTransformation(crs, &wgs84));
      if (!toWgs84)
        throw refuse("GDAL can not bring its coordinate system to WGS 84" +
                     (messages.failures.empty() ? std::string() : ": " + messages.failures.back()));
    }
  }

  std::vector<std::unique_ptr<OGRPolygon>> polygons;
  layer->ResetReading();
  for (const auto& feature : *layer)
    if (const OGRGeometry* g = feature->GetGeometryRef()) CollectPolygons(*g, polygons);
  // Empty polygons are removed before the check, so a layer of only empty geometries is refused.
  polygons.erase(std::remove_if(polygons.begin(), polygons.end(), [](const auto& p) { return p->IsEmpty(); }),
                 polygons.end());
  if (polygons.empty()) throw refuse("there is no polygon in its layer " + shownLayer);

  std::vector<std::unique_ptr<OGRPolygon>> areas;
  bool mended = false;
  std::string invalidity;
  for (auto& polygon : polygons) {
    polygon->flattenTo2D();
    if (toWgs84) {
      // A straight edge in the file's coordinates is a curve in latitude
      // and longitude: points every thousandth of the outline's size follow
      // it to well within a hair of a sample's cell.
      OGREnvelope box;
      polygon->getEnvelope(&box);
      const double size = std::max(box.MaxX - box.MinX, box.MaxY - box.MinY);
      // The step is in the file's units: a box 50000 wide gets a point every 50. A degenerate box
      // of size zero is not segmentized.
      if (size > 0) polygon->segmentize(size / 1000);
      if (polygon->transform(toWgs84.get()) != OGRERR_NONE)
        throw refuse("GDAL can not bring its points to WGS 84 latitude and longitude");
    }
    // Unwrapping after the transform also catches jumps of a turn that the transform itself puts
    // in.
    UnwrapPolygon(*polygon);
    // Cleared so that the warning read below comes from this polygon's IsValid.
    messages.warnings.clear();
    // Without GEOS, validity is not checked and every polygon is kept as it is.
    if (!OGRGeometryFactory::haveGEOS() || polygon->IsValid()) {
      areas.push_back(std::move(polygon));
      continue;
    }
    // Only the first reason found is kept, for both the refusal and the note.
    if (invalidity.empty() && !messages.warnings.empty()) invalidity = messages.warnings.front();
    std::unique_ptr<OGRGeometry> valid(polygon->MakeValid());
    if (!valid)
      throw refuse("a ring of the outline is invalid (" + (invalidity.empty() ? "it crosses itself" : invalidity) +
                   ") and GDAL can not mend it");
    mended = true;
    // MakeValid may give a multipolygon or collection; only its polygon parts are kept.
    CollectPolygons(*valid, areas);
  }
  areas.erase(std::remove_if(areas.begin(), areas.end(), [](const auto& p) { return p->IsEmpty(); }), areas.end());
  if (areas.empty()) throw refuse("there is no polygon with an area in its layer " + shownLayer);
  if (mended)
    notes.push_back("The outline " + path + " has an invalid ring (" +
                    (invalidity.empty() ? "it crosses itself" : invalidity) + "): mended with GDAL's MakeValid");

  // The join comes first because PlaceOnSource moves everything by the envelope of all the joined
  // areas.
  JoinAcrossMeridian(areas);
  PlaceOnSource(areas, source);

  auto outline = std::make_shared<Outline>();
  outline->Path = path;
  // The name uses the layer asked for, so the default first layer adds nothing to it.
  outline->Name = BaseName(path) + (layerName.empty() ? "" : " (layer " + layerName + ")");
  for (const auto& area : areas) {
    OutlinePolygon polygon;
    polygon.Outer = RingOf(*area->getExteriorRing());
    for (int h = 0; h < area->getNumInteriorRings(); ++h) polygon.Holes.push_back(RingOf(*area->getInteriorRing(h)));
    outline->Polygons.push_back(std::move(polygon));
  }
  WindowOfOutline(*outline, source);  // refuses an outline beside the source
  return outline;
}

}  // namespace orolith
