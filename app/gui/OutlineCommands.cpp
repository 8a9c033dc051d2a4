/*
 * Runs the outline commands. Open asks for a vector file and, when the file has more than one
 * layer, for a layer, then reads the outline over the loaded source through outline_. Clear drops
 * the outline. SourceLoaded reads a held outline again over each source loaded after it. On
 * success each path calls handlers_.changed with the outline held and then windowChosen with its
 * window, so the outline is named and drawn before the edges are written.
 */
#include "app/gui/OutlineCommands.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "conversion/gdal/OutlineFile.h"
#include "platform/Errors.h"

namespace orolith {

OutlineCommands::OutlineCommands(Handlers handlers) : handlers_(std::move(handlers)), outline_(ReadOutline) {
  fileDialog_.title = "Open Outline...";
  fileDialog_.filter =
      "Vector files|*.geojson;*.json;*.kml;*.kmz;*.shp;*.gpkg|GeoJSON|*.geojson;*.json|KML|*.kml;*.kmz|"
      "Shapefile|*.shp|GeoPackage|*.gpkg|All Files|*.*";
  fileDialog_.folderKey = "Outline";
}

void OutlineCommands::Open(const TileSet& source) {
  const std::optional<std::string> file = CurrentDialogs().OpenFile(fileDialog_);
  if (!file) return;
  std::vector<std::string> notes;
  Edges<float> window;
  try {
    const std::vector<std::string> layers = OutlineLayers(*file);
    std::string layer;  // the first, unnamed, when there is no choice
    if (layers.size() > 1) {
      const std::optional<std::size_t> chosen =
          CurrentDialogs().ChooseItem("Outline layer", "The layer of the outline:", layers);
      // Cancelling the layer choice returns before anything is read, and no handler is called.
      if (!chosen) return;
      layer = layers[*chosen];
    }
    window = outline_.Open(*file, layer, source, notes);
  } catch (const Error& refused) {
    // No handler runs after a refusal, so the window keeps the edges and outline it showed.
    CurrentDialogs().ErrorBox(refused.what());
    return;
  }
  handlers_.changed(outline_.Current());
  handlers_.windowChosen(window);
  // GDAL's notes are shown only after both handlers have run.
  for (const std::string& note : notes) CurrentDialogs().WarningBox(note);
}

void OutlineCommands::Clear() {
  outline_.Clear();
  handlers_.changed(nullptr);
}

void OutlineCommands::SourceLoaded(const TileSet& source) {
  if (!outline_.Current()) return;
  // Said when the file was opened; the same file says it again.
  std::vector<std::string> notes;
  std::optional<Edges<float>> window;
  try {
    window = outline_.Reread(source, notes);
  } catch (const std::exception& refused) {
    // The window is told that no outline is held before the box names the refusal.
    handlers_.changed(nullptr);
    CurrentDialogs().ErrorBox(refused.what());
    return;
  }
  handlers_.changed(outline_.Current());
  // The edges are written only when the reread gives a window.
  if (window) handlers_.windowChosen(*window);
}

}  // namespace orolith
