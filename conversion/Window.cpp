/*
 * Pairs the user's degree edges with the box rows and columns they select.
 */
#include "conversion/Window.h"

namespace orolith {

Window WindowOf(const TileSet& source, const Edges<float>& edges) {
  return {edges, ComputeSelectionWindow(source.Box(), edges, source.Limits())};
}

}  // namespace orolith
