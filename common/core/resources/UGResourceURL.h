// A resource URL as the resource road reads it. It is made once where a URL enters (a location
// file, a script, code) and carries every form the road asks for, so that looking it up in the
// library, the loader's marks, the depositories and the class table works nothing out again.
#pragma once

#include <string>
#include <string_view>

class TGResourceURL {
public:
  TGResourceURL() = default;
  // Explicit, so that a raw string becomes a URL where it enters and not again on every call
  // that passes it on.
  explicit TGResourceURL(std::string_view Raw);

  // Every '/' as '\' and runs of backslashes collapsed, as FixURLSlashes gives it: the form
  // resources are named by and messages quote.
  const std::string& Text() const { return FText; }
  // Text with a-z folded to A-Z: two URLs name one resource when their keys are equal, and the
  // keys' byte order is the order the library sorts its URLs in.
  const std::string& Key() const { return FKey; }
  // The extension the class table files a class under (lower case, with its dot); empty when the
  // last name has none.
  const std::string& Ext() const { return FExt; }
  bool Empty() const { return FText.empty(); }

  friend bool operator==(const TGResourceURL& A, const TGResourceURL& B) {
    return A.FKey == B.FKey;
  }

  // The class table's key of a file name's or a URL's extension.
  static std::string ExtensionKey(std::string_view FileNameOrURL);

private:
  std::string FText;
  std::string FKey;
  std::string FExt;
};
