// "Open outline..." and "Clear outline": the vector file chosen (its folder
// remembered), a layer chosen when it has several, the outline read over the
// tile or set loaded (GDAL's notes in a warning box, its refusal in an error
// box, the window as it was), and read again over each tile or set loaded
// after it. The window writes the outline's window into its edges, names it
// and has the preview draw it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/WindowOutline.h"
#include "conversion/Conversion.h"
#include "conversion/Outline.h"
#include "platform/Dialogs.h"
#include "sources/TileSet.h"

namespace orolith {

class OutlineCommands {
 public:
  struct Handlers {
    // The edges of the outline's window, to be written into the spin edits.
    std::function<void(const Edges<float>&)> windowChosen;
    // The outline held now (null: none), to be named and drawn.
    std::function<void(const std::shared_ptr<const Outline>&)> changed;
  };

  explicit OutlineCommands(Handlers handlers);

  // "Open outline..." over source, the tile or set loaded. A refused file
  // is shown in an error box (which names it), nothing changed.
  void Open(const TileSet& source);
  void Clear();
  // source has just been loaded: the outline held, if any, is read over it
  // and its window written; one that cannot be is dropped and its refusal
  // shown, the load going on.
  void SourceLoaded(const TileSet& source);

  const std::shared_ptr<const Outline>& Current() const { return outline_.Current(); }
  // What a conversion of the window goes through.
  std::vector<StageMaker> Stages() const { return outline_.Stages(); }

 private:
  Handlers handlers_;
  WindowOutline outline_;
  FileDialogOptions fileDialog_;
};

}  // namespace orolith
