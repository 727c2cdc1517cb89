/*
 * Loads a depository's attribute XML into an owned "Attributes" tree and finds the record stored
 * for a resource URL.
 */
#include "resources/UGAttributeTable.h"

#include "base/UGStrUtils.h"
#include "io/UGFileSystem.h"
#include "object/UGClassBuilder.h"
#include "xml/UGXMLNode.h"

G_IMPLEMENT_CLASS(TGAttributeTable)

TGAttributeTable::TGAttributeTable(TGObject* AOwner, TGFileSystem* AFileSystem,
                                   const std::string& AFileName)
    : TGObject(AOwner) {
  Load(AFileName, AFileSystem);
}

void TGAttributeTable::Load(const std::string& AFileName, TGFileSystem* AFileSystem) {
  FFileName = AFileName;
  FFileSystem = AFileSystem;
  // Reloading frees the previous tree first. Without a file system, a name or an existing file,
  // the table stays an empty "Attributes" root.
  FreeAndNil(FXML);
  FXML = new TGXMLNode(this);
  FXML->SetName("Attributes");
  if (FFileSystem && !FFileName.empty() && FFileSystem->FileExists(FFileName)) {
    std::unique_ptr<TGStream> Stream = FFileSystem->CreateStream(FFileName, fmOpenRead);
    FXML->LoadFromStream(*Stream);
  }
}

TGXMLNode* TGAttributeTable::Retrieve(const TGResourceURL& URL) const {
  for (TGXMLNode* Resource : *FXML->GetChilds("Resource")) {
    // Each stored URL passes through FixURLSlashes before the comparison, so entries are matched
    // in the same form as the looked-up URL.
    if (!SameURL(FixURLSlashes(Resource->GetStrAttrDef("URL", "")), URL.Text())) {
      continue;
    }
    // The first child element of any name.
    return Resource->GetChildsCount() > 0 && Resource->GetIndexedChilds(0)->GetCount() > 0
               ? Resource->GetIndexedChilds(0)->GetItem(0)
               : nullptr;
  }
  return nullptr;
}
