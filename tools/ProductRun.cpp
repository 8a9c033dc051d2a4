// The products of orolith-convert-gdal: what needs GDAL's library.
#include <atomic>

#include "conversion/Conversion.h"
#include "conversion/gdal/ProductOutput.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "tools/ProductArguments.h"
#include "tools/ToolSupport.h"

namespace orolith::tools {

int ConvertToProduct(const ProductArguments& product, const std::shared_ptr<const TileSet>& source,
                     const Edges<float>& edges, ProgressBar* progress) {
  ProductConversion conversion =
      MakeProductConversion({*product.kind, product.parameters, product.file, {}, product.creationOptions});
  // An interrupt ends the whole run (ToolMain) and takes the staged files
  // with it, so nothing here asks the product to stop.
  const std::atomic<bool> neverStopped{false};
  const ConversionOutcome outcome = RunConversion({source, edges, std::nullopt, std::move(conversion.Stages)},
                                                  *conversion.Output, progress, neverStopped);
  for (const std::string& error : outcome.Errors) CurrentDialogs().ErrorBox(error);
  if (outcome.Result != ConversionResult::Written) return kExitError;
  CurrentDialogs().MessageBox(std::string(ProductOf(*product.kind).Title) + " written to " + product.file);
  return kExitOk;
}

}  // namespace orolith::tools
