// hoe-edit: places a location's objects on the location as the game draws it, and saves the
// location file.
//
//   hoe-edit [--resources FOLDER] LOCATION [--headless] [--frames N] [--screenshot FILE]
#include "UApp.h"
#include "UGameStart.h"
#include "UHostMain.h"
#include "ULocationEditor.h"
#include "app/UGApp.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "locations/UBaseLocation.h"
#include "objects/UGameObjectCollection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Given to ParseHostOptions as the help text, and also written to stderr when the command line
// names no location.
constexpr const char* CHelp =
    "Usage: hoe-edit [options] LOCATION\n"
    "  LOCATION            a location file of a content folder (content/loc/Harbour.loc), or\n"
    "                      its name below the folder's loc (Harbour.loc) with --resources\n"
    "  --resources PATH    the content folder, or an archive (.sfs): shown and edited, but not\n"
    "                      saved into (extract it with sfs extract to save)\n"
    "  --headless, --frames N, --screenshot FILE, -p -file REC, --window WxH\n"
    "                      as for the game\n"
    "In the editor: a click selects the object on top under the mouse, a drag moves it; the\n"
    "arrow keys move the selected object by a pixel (ten with Shift); Tab selects the next\n"
    "object; Ctrl+Z undoes, Ctrl+Y redoes, Ctrl+S saves; Esc closes. The status line shows the\n"
    "mouse's coordinates and the selected object's place, size and angle. Saving changes only\n"
    "the values edited: the rest of the file stays as written.\n";

// Set by FindLocation and read by CreateEditor. For content/loc/Harbour.loc the URL is
// "Harbour.loc" and LocationFile is the full path. An empty LocationFile means the resources are
// an archive, and the editor saves nothing.
std::string LocationURL; // below the content's "loc"
std::string LocationFile;

// The location from the command line: a path to its file gives the content folder; a name needs
// --resources.
bool FindLocation(const std::string& Given, THostOptions& Options) {
  // With Failed passed in, the filesystem queries report errors here instead of throwing, and a
  // query that fails counts as false.
  std::error_code Failed;
  if (fs::is_regular_file(Given, Failed)) {
    const fs::path File = fs::weakly_canonical(fs::absolute(Given));
    // Walks up from the file's own folder toward the root, stopping at the nearest folder named
    // loc. For /g/content/loc/sub/A.loc this gives Resources /g/content and the URL sub/A.loc. The
    // root itself is never tested.
    for (fs::path Folder = File.parent_path(); Folder != Folder.root_path();
         Folder = Folder.parent_path()) {
      if (SameText(Folder.filename().string(), "loc")) {
        Options.Resources = Folder.parent_path().string();
        LocationURL = FixURLSlashes(File.lexically_relative(Folder).string());
        LocationFile = File.string();
        return true;
      }
    }
    std::fprintf(stderr, "hoe-edit: %s lies in no content folder's loc folder\n", Given.c_str());
    return false;
  }
  // Given is not an existing file, so it is taken as a name below the content's loc folder.
  LocationURL = FixURLSlashes(Given);
  // A regular file as --resources is taken to be an archive: there is no file path to check or
  // save to.
  if (fs::is_regular_file(Options.Resources, Failed)) {
    // A packed game: the location is shown and edited, and saving says where to save instead.
    LocationFile.clear();
    return true;
  }
  if (!fs::is_directory(Options.Resources, Failed)) {
    std::fprintf(stderr,
                 "hoe-edit: %s is no location file; a name needs --resources FOLDER or ARCHIVE\n",
                 Given.c_str());
    return false;
  }
  std::string Path = LocationURL;
  // Backslashes in the name become slashes so the name joins onto the folder path as nested
  // folders.
  std::replace(Path.begin(), Path.end(), '\\', '/');
  LocationFile = (fs::path(Options.Resources) / "loc" / Path).string();
  if (!fs::is_regular_file(LocationFile, Failed)) {
    std::fprintf(stderr, "hoe-edit: no file %s\n", LocationFile.c_str());
    return false;
  }
  return true;
}

// Handed to RunHost as the factory for the window. It times OpenFile and logs the number of
// objects that were loaded.
TGWindow* CreateEditor(TGAbstractStartupLog& Log, const THostOptions& Options) {
  GD->SetDefaultClearColor(TGColor(0xFF000000));
  App->SetShowDebugInfo(false);
  const auto Start = std::chrono::steady_clock::now();
  TGObjectPtr<TLocationEditor> Editor(New<TLocationEditor>());
  Editor->SetFrameLimit(Options.Frames);
  Editor->OpenFile(LocationURL, LocationFile);
  const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - Start);
  Log.Info("Editing " +
           (LocationFile.empty() ? LocationURL + " of " + Options.Resources : LocationFile) + " (" +
           std::to_string(Editor->Location()->Objects()->Count()) + " objects, opened in " +
           std::to_string(Took.count()) + " ms)");
  // Releases the smart pointer so the window outlives it, owned by the caller.
  return Editor.release();
}

} // namespace

int main(int Argc, char** Argv) {
  THostOptions Options;
  int ExitCode = 0;
  if (!ParseHostOptions("hoe-edit", CHelp, Argc, Argv, Options, ExitCode)) {
    return ExitCode;
  }
  std::string Given;
  std::vector<std::string> Rest;
  // The first argument that does not start with '-' and is not the value after "-file" becomes the
  // location. Everything else is kept for the host. For example, "-p -file rec Harbour.loc" gives
  // the location Harbour.loc, and "-p -file rec" stays in Rest.
  for (size_t I = 0; I < Options.Args.size(); ++I) {
    const std::string& A = Options.Args[I];
    const bool Value = I > 0 && Options.Args[I - 1] == "-file";
    if (A.empty() || A.front() == '-' || Value || !Given.empty()) {
      Rest.push_back(A);
    } else {
      Given = A;
    }
  }
  if (Given.empty()) {
    std::fputs(CHelp, stderr);
    return 2;
  }
  Options.Args = Rest;
  if (!FindLocation(Given, Options)) {
    return 1;
  }
  // A screenshot with no frame count gets one frame.
  if (!Options.Screenshot.empty() && Options.Frames == 0) {
    Options.Frames = 1;
  }
  // The editor keeps out of the game's data: a game playing never stops it.
  Options.OwnDataFolder = true;
  TGAppParams Params;
  Params.Width = 800;
  Params.Height = 600;
  Params.NoPreload = true;
  Params.AppClass = &TApp::Make;
  return RunHost("hoe-edit", Options, Params, &CreateEditor, &StopGame);
}
