/*
 * Implements file-backed configuration values: each name maps to configs/<Name>.cnf relative to
 * the current folder. FCM is the single shared instance.
 */
#include "config/UConfigManager.h"

#include "base/UGError.h"
#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"

TFileConfigManager FCM;

std::string TFileConfigManager::PropFileName(std::string_view Name) {
  return Format("configs/%s.cnf", {TGFormatArg(Name)});
}

bool TFileConfigManager::GetBoolProp(std::string_view Name) const {
  // An empty file still counts as a set flag.
  return ::FileExists(PropFileName(Name));
}

std::string TFileConfigManager::GetStrProp(std::string_view Name) const {
  const std::string File = PropFileName(Name);
  if (!::FileExists(File)) {
    throw Error("File %s not found", File);
  }
  // fmShareDenyNone lets the file be read while other handles have it open for writing.
  TGFileStream S(File, fmOpenRead | fmShareDenyNone);
  // Editors end a file with a line break: "Bakery.loc\n" names "Bakery.loc".
  return Trim(S.ReadAll());
}

std::string TFileConfigManager::GetStrPropDef(std::string_view Name,
                                              std::string_view Default) const {
  // Checks existence first, so a missing file gives Default instead of the not-found error.
  return GetBoolProp(Name) ? GetStrProp(Name) : std::string(Default);
}

void TFileConfigManager::SetStrProp(std::string_view Name, std::string_view Value) {
  ::ForceDirectories("configs");
  // Value is written untrimmed, and GetStrProp trims on read, so blanks around the value do not
  // survive a round trip.
  TGFileStream S(PropFileName(Name), fmCreate);
  S.WriteString(std::string(Value));
}
