/*
 * Reads the "--product KIND OUT" words and the product options of the convert tools, and checks
 * that they fit together. TakeProductWords first pulls the product words out of the argument list.
 * AddProductOptions then registers the options on a CommandLine, so that reading it fills
 * product.parameters and records each option's name in product.given. CheckProductArguments runs
 * once the line is read, looking every recorded name up in the Options table.
 */
#include "tools/ProductArguments.h"

#include <algorithm>

#include "tools/ToolSupport.h"

namespace orolith::tools {

namespace {

// Every name that AddProductOptions registers has a row here, so the lookup in
// CheckProductArguments always finds one.
struct Option {
  const char* name;
  // The products it goes with.
  std::vector<ProductKind> products;
};

const std::vector<Option>& Options() {
  using enum ProductKind;
  static const std::vector<Option> options{
      {"--azimuth", {Hillshade, Overlay}}, {"--altitude", {Hillshade, Overlay}}, {"--z-factor", {Hillshade, Overlay}},
      {"--slope-percent", {Slope}},        {"--interval", {Contours}},           {"--offset", {Contours}},
      {"--levels", {Contours}},            {"--palette", {Overlay}},
  };
  return options;
}

// Splits on commas and reads each piece as a real, so "100,250.5" gives {100, 250.5}; an empty
// piece, as in "10,,20" or a trailing comma, throws UsageError through RealArgument.
std::vector<double> LevelsArgument(const std::string& word) {
  std::vector<double> levels;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = word.find(',', start);
    levels.push_back(RealArgument(word.substr(start, comma == std::string::npos ? comma : comma - start), "--levels"));
    if (comma == std::string::npos) return levels;
    start = comma + 1;
  }
}

}  // namespace

std::vector<std::string> TakeProductWords(const std::vector<std::string>& words, ProductArguments& product) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Words from "--" on, "--" included, go to rest untouched, so a --product after it stays an
    // operand.
    if (words[i] == "--") {
      rest.insert(rest.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
      break;
    }
    if (words[i] != "--product") {
      rest.push_back(words[i]);
      continue;
    }
    if (product.kind) throw UsageError("give --product once");
    // OUT must be present and must not look like an option, so "--product slope --quiet" is
    // refused. This test comes before the kind is read, so a missing file is reported even when
    // the kind is also wrong.
    if (i + 2 >= words.size() || words[i + 2].empty() || words[i + 2].front() == '-')
      throw UsageError("--product needs a product and a file: --product hillshade|slope|aspect|contours|overlay OUT");
    product.kind = ProductNamed(words[i + 1]);
    if (!product.kind)
      throw UsageError("--product: \"" + words[i + 1] + "\" is none of hillshade, slope, aspect, contours, overlay");
    product.file = words[i + 2];
    i += 2;
  }
  return rest;
}

void AddProductOptions(CommandLine& line, ProductArguments& product) {
  ProductParameters& p = product.parameters;
  // A repeated option overwrites its value and appears twice in given. The lambdas hold product by
  // reference, so it must outlive the reading of line.
  auto real = [&](const char* name, double& value) {
    line.Option(name, [name, &value, &product](const std::string& word) {
      value = RealArgument(word, name);
      product.given.push_back(name);
    });
  };
  real("--azimuth", p.Azimuth);
  real("--altitude", p.Altitude);
  real("--z-factor", p.ZFactor);
  real("--interval", p.Interval);
  real("--offset", p.Offset);
  line.Option("--levels", [&](const std::string& word) {
    p.Levels = LevelsArgument(word);
    product.given.push_back("--levels");
  });
  line.Option("--palette", [&](const std::string& word) {
    p.Palette = word;
    product.given.push_back("--palette");
  });
  // A flag sets its bool alone; whether it was given is read after the line.
  line.Flag("--slope-percent", p.SlopePercent);
}

void CheckProductArguments(const ProductArguments& product) {
  std::vector<std::string> given = product.given;
  // The flag records no name, so its bool stands in for it; a flag not given cannot be told from
  // one given false.
  if (product.parameters.SlopePercent) given.push_back("--slope-percent");
  for (const std::string& name : given) {
    const auto option = std::find_if(Options().begin(), Options().end(),
                                     [&](const Option& o) { return name == o.name; });
    // Tested inside the loop, so without --product the first recorded option names the error.
    if (!product.kind) throw UsageError(name + " goes with --product");
    if (std::find(option->products.begin(), option->products.end(), *product.kind) == option->products.end())
      throw UsageError(name + " does not go with --product " + ProductOf(*product.kind).Name);
  }
  if (!product.kind) return;
  const ProductParameters& p = product.parameters;
  if (*product.kind == ProductKind::Contours) {
    const bool interval = std::find(given.begin(), given.end(), "--interval") != given.end();
    // Exactly one is allowed: both given (true == true) or neither (false == false) throws.
    if (interval == !p.Levels.empty()) throw UsageError("contours need one of --interval and --levels");
    if (!interval && std::find(given.begin(), given.end(), "--offset") != given.end())
      throw UsageError("--offset goes with --interval");
  }
  // Value ranges are checked last, once the options fit the kind.
  if (const std::optional<std::string> problem = ProductParameterProblem(*product.kind, p)) throw UsageError(*problem);
}

}  // namespace orolith::tools
