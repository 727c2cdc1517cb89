/*
 * A modal picker of location files, used to jump straight to a location or to choose the start
 * location. The list merges a name file of file=caption lines with the location files the resource
 * library finds, then writes the file back. Lines follow the order FindLocationFiles returns, with
 * captions from the name entries. The window shows CVisibleLines lines around the selection,
 * marking the configured start location with '>' and the selection with brackets. Keys and clicks
 * move the selection; going fades the play screen to the file, and making it the default writes
 * StartLoc to the configuration. One dialog is created on first show and reused until freed.
 */
#include "Screens/Play/UGotoLocationWindow.h"

#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "io/UGFileUtils.h"
#include "locations/UBaseLocation.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "text/UGFont.h"
#include "widgets/UGButton.h"
#include "widgets/UGLabel.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TGotoLocationWindow)

namespace {

constexpr const char* CDefaultStartLocation = "00_Intro_00.loc";

std::string Trimmed(std::string S) {
  // Trailing CR, spaces and tabs are stripped, so Windows line ends vanish, then leading spaces
  // and tabs: "  a b \r" gives "a b", and a blank string gives empty.
  while (!S.empty() && (S.back() == '\r' || S.back() == ' ' || S.back() == '\t')) {
    S.pop_back();
  }
  size_t First = S.find_first_not_of(" \t");
  return First == std::string::npos ? std::string() : S.substr(First);
}

std::string StartLocation() {
  return FCM.GetStrPropDef("StartLoc", CDefaultStartLocation);
}

TGotoLocationWindow* Dialog = nullptr; // created once, freed with the program

} // namespace

// --- The list ------------------------------------------------------------------------------------

int32_t TGotoLocationList::IndexOfEntry(const std::string& Name) const {
  for (size_t I = 0; I < FEntries.size(); ++I) {
    if (SameText(FEntries[I].first, Name)) {
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

// Each line is split at its first '='; lines without one are skipped, and a last line with no
// newline is still read.
void TGotoLocationList::ParseListText(const std::string& Text) {
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) {
      End = Text.size();
    }
    const std::string Line = Text.substr(Start, End - Start);
    Start = End + 1;
    const size_t Equals = Line.find('=');
    if (Equals == std::string::npos) {
      continue;
    }
    std::string Name = Trimmed(Line.substr(0, Equals));
    std::string Value = Trimmed(Line.substr(Equals + 1));
    // Names are matched case-insensitively, so the first entry for a name wins: after
    // "A.loc=Attic", a later "a.loc=Other" is dropped.
    if (Name.empty() || IndexOfEntry(Name) >= 0) {
      continue;
    }
    FEntries.emplace_back(std::move(Name), Value.empty() ? Name : std::move(Value));
  }
}

std::string TGotoLocationList::ListText() const {
  std::string Text;
  for (const TEntry& E : FEntries) {
    Text += E.first + "=" + E.second + "\n";
  }
  return Text;
}

void TGotoLocationList::AddLocationFile(const std::string& FileName) {
  // A file already named keeps its caption; an unknown file gets an entry captioned with its own
  // name, which is then written back into the name file.
  int32_t Index = IndexOfEntry(FileName);
  if (Index < 0) {
    FEntries.emplace_back(FileName, FileName);
    Index = static_cast<int32_t>(FEntries.size()) - 1;
  }
  // The line stores the entry's spelling, not the file name as found.
  FLines.push_back(FEntries[static_cast<size_t>(Index)].first);
}

void TGotoLocationList::Load(const std::string& ListFile, TGResourceLibrary* Library) {
  FEntries.clear();
  FLines.clear();
  // A missing or unreadable file leaves no entries, and the list still fills from the library.
  if (FileExists(ListFile)) {
    try {
      ParseListText(ReadFile(ListFile));
    } catch (const std::exception& E) {
      ODS("%s cannot be read: %s", ListFile, E.what());
    }
  }
  for (const std::string& Name : FindLocationFiles(Library)) {
    AddLocationFile(Name);
  }
  try {
    // Entries are written back even for files the library no longer finds, since the parsed
    // entries are kept.
    WriteFile(ListFile, ListText());
  } catch (const std::exception&) {
    // The names are a convenience: a folder we may not write to changes nothing else.
  }
}

int32_t TGotoLocationList::IndexOfFile(const std::string& FileName) const {
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (SameText(FLines[I], FileName)) {
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

const std::string& TGotoLocationList::LineFile(int32_t Index) const {
  // at() throws for an index out of range; the window's callers pass only FSelected after a check
  // or a clamp, or indexes within the count.
  return FLines.at(static_cast<size_t>(Index));
}

const std::string& TGotoLocationList::LineCaption(int32_t Index) const {
  // Every line has an entry, because AddLocationFile creates one, so IndexOfEntry finds it here.
  return FEntries.at(static_cast<size_t>(IndexOfEntry(LineFile(Index)))).second;
}

// --- The dialog ----------------------------------------------------------------------------------

void TGotoLocationWindow::AfterConstruction() {
  inherited::AfterConstruction();
  TGResourceLibrary* Library = MainResourceLibrary();
  LoadFromTemplateFile(CTemplateURL);
  FListLabel = TryObjectCast<TGLabel>(FindWidget("List"));
  if (FListLabel) {
    FListLabel->SetAllowMouse(true);
    FListLabel->OnMouseDown = TGMouseEvent(this, &TGotoLocationWindow::OnListMouseDown);
    FListLabel->OnDblClick = TGNotifyEvent(this, &TGotoLocationWindow::OnListDblClick);
  }
  if (auto* Go = TryObjectCast<TGButton>(FindWidget("Go"))) {
    Go->OnClick = TGNotifyEvent(this, &TGotoLocationWindow::OnGoClick);
  }
  if (auto* MakeDefault = TryObjectCast<TGButton>(FindWidget("MakeDefault"))) {
    MakeDefault->OnClick = TGNotifyEvent(this, &TGotoLocationWindow::OnMakeDefaultClick);
  }
  if (auto* Close = TryObjectCast<TGButton>(FindWidget("Close"))) {
    Close->OnClick = TGNotifyEvent(this, &TGotoLocationWindow::OnCloseClick);
  }
  // The list loads after the widgets are wired; a missing "List" label leaves the window with no
  // list shown.
  FList.Load(CListFile, Library);
  SetAllowMouse(true);
}

void TGotoLocationWindow::Execute() {
  FSelected = -1;
  if (CurrentPlayer) {
    if (TBaseLocation* Location = CurrentPlayer->CurrentLocation()) {
      // The current location is looked up as its ID plus ".loc"; no match leaves -1, so nothing is
      // selected and Go does nothing.
      FSelected = FList.IndexOfFile(Location->ID + ".loc");
    }
  }
  ShowList();
  if (App) {
    App->SetSystemCursorVisible(true);
  }
  // The system cursor is visible only while the modal loop runs.
  ShowModal();
  if (App) {
    App->SetSystemCursorVisible(false);
  }
}

void TGotoLocationWindow::SetSelected(int32_t Value) {
  const int32_t Count = static_cast<int32_t>(FList.Lines().size());
  FSelected = Count == 0 ? -1 : std::clamp(Value, 0, Count - 1);
  ShowList();
}

int32_t TGotoLocationWindow::FirstVisibleLine() const {
  const int32_t Count = static_cast<int32_t>(FList.Lines().size());
  // The selection is kept near the middle without running past the end: with 30 lines and
  // CVisibleLines 10, selection 15 starts at 10, selection 28 at 20, selection 2 at 0.
  const int32_t First = std::max(0, FSelected - CVisibleLines / 2);
  return std::max(0, std::min(First, Count - CVisibleLines));
}

std::string TGotoLocationWindow::ListText() const {
  const std::string Default = StartLocation();
  const int32_t Count = static_cast<int32_t>(FList.Lines().size());
  std::string Text;
  const int32_t First = FirstVisibleLine();
  for (int32_t I = First; I < std::min(Count, First + CVisibleLines); ++I) {
    if (!Text.empty()) {
      Text += "\n";
    }
    // The start location from the configuration gets the '>' marker, so it moves when
    // MakeSelectedDefault changes it.
    Text += SameText(FList.LineFile(I), Default) ? "> " : "   ";
    Text += I == FSelected ? "[" + FList.LineCaption(I) + "]" : FList.LineCaption(I);
  }
  return Text;
}

void TGotoLocationWindow::ShowList() {
  if (FListLabel) {
    FListLabel->SetData(ListText());
  }
}

void TGotoLocationWindow::GoToSelected() {
  if (FSelected < 0) {
    return;
  }
  // The file is copied before Hide, and the fade goes through the play screen, if there is one.
  const std::string File = FList.LineFile(FSelected);
  Hide();
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->FadeToLocation(File);
  }
}

void TGotoLocationWindow::MakeSelectedDefault() {
  if (FSelected < 0) {
    return;
  }
  try {
    // A configuration that cannot be written keeps the old default, and the list is still redrawn.
    FCM.SetStrProp("StartLoc", FList.LineFile(FSelected));
  } catch (const std::exception& E) {
    ODS("The start location cannot be changed: %s", E.what());
  }
  ShowList();
}

void TGotoLocationWindow::KeyDown(uint16_t Key) {
  switch (Key) {
  case VK_UP:
    SetSelected(FSelected - 1);
    return;
  case VK_DOWN:
    SetSelected(FSelected + 1);
    return;
  case VK_RETURN:
    GoToSelected();
    return;
  case VK_ESCAPE:
    Hide();
    return;
  default:
    inherited::KeyDown(Key);
  }
}

void TGotoLocationWindow::ApplicationDeactivate() {
  // Leaving the application closes the dialog.
  Hide();
}

void TGotoLocationWindow::OnListMouseDown(int) {
  if (!FListLabel || !App) {
    return;
  }
  TGFont* Font = FListLabel->Font();
  // The row is the floor of the offset from the label's top divided by the line height (16 without
  // a usable font): with height 20, Y 45 selects FirstVisibleLine() + 2; clicks above the label
  // are ignored and clicks below the last line clamp to it.
  const float LineHeight = Font && Font->Height() > 0 ? Font->Height() : 16;
  const float Y = static_cast<float>(App->MousePos().Y) - FListLabel->ScreenRect().Top;
  if (Y >= 0) {
    SetSelected(FirstVisibleLine() + static_cast<int32_t>(std::floor(Y / LineHeight)));
  }
}

void TGotoLocationWindow::OnListDblClick(TGObject*) {
  GoToSelected();
}

void TGotoLocationWindow::OnGoClick(TGObject*) {
  GoToSelected();
}

void TGotoLocationWindow::OnMakeDefaultClick(TGObject*) {
  MakeSelectedDefault();
}

void TGotoLocationWindow::OnCloseClick(TGObject*) {
  Hide();
}

void ShowGotoLocationWindow() {
  if (!Dialog) {
    // Created on the first call only; later calls reuse the same window and its loaded list.
    Dialog = New<TGotoLocationWindow>();
  }
  Dialog->Execute();
}

void FreeGotoLocationWindow() {
  if (Dialog) {
    // Freed only if it was ever shown, and cleared so that a later show creates a new dialog.
    Dialog->Free();
    Dialog = nullptr;
  }
}
