/*
 * Application that gives the engine the game's own resource library, built with the preload and
 * cache switches, and that opens archives as locked, read-only single-file systems.
 */
#include "UApp.h"

#include "object/UGClassBuilder.h"
#include "resources/UResourceLoader.h"
#include "sfs/UGSingleFileSystem.h"

G_IMPLEMENT_CLASS(TApp)

TGApp* TApp::Make(const TGAppParams& Params) {
  return New<TApp>(Params);
}

TGResourceLibrary* TApp::CreateResourceLibrary() {
  return New<TResourceLibrary>(this, Parameters().NoPreload, Parameters().NoCache);
}

TGFileSystem* TApp::CreateArchiveFileSystem(const std::string& FileName) {
  return new TGLockedSingleFileSystem(nullptr, FileName, fmOpenRead);
}
