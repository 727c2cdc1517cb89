/*
 * Builds the three forms a URL is compared by: fixed slashes, upper-case key, lower-case
 * extension.
 */
#include "resources/UGResourceURL.h"

#include "base/UGStrUtils.h"

TGResourceURL::TGResourceURL(std::string_view Raw)
    : FText(FixURLSlashes(Raw))
    , FKey(UpperCase(FText))
    , FExt(ExtensionKey(FText)) {}

std::string TGResourceURL::ExtensionKey(std::string_view FileNameOrURL) {
  return LowerCase(ExtractFileExt(FileNameOrURL));
}
