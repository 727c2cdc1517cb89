/*
 * Rotation keyframe track. Quaternions and int32 times are kept in two parallel vectors, with the
 * times strictly ascending. Value slerps between the keys that surround a time. SetValue inserts a
 * key in time order, or replaces the key that has the same time. In XML each key is a Term element
 * holding the time and "[x; y; z; w]" text. In binary the form is a count, then all the
 * quaternions, then all the times.
 */
#include "scene3d/UGQuaternionEnv.h"

#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "io/UGReader.h"
#include "io/UGWriter.h"
#include "object/UGClassBuilder.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <charconv>
#include <cstring>

G_IMPLEMENT_CLASS(TGQuaternionEnv)

namespace {

// Bytes taken by one key in the binary form; LoadFromBinary uses it to check a key count against
// the bytes left before allocating.
constexpr int64_t CKeyBytes = sizeof(TGQuaternion) + sizeof(int32_t);

// "[x; y; z; w]" with the four components.
TGQuaternion ParseQuaternion(std::string_view Text) {
  // A leading '[' is required and a trailing ']' is optional. For example, "[0; 0; 0.707; 0.707]"
  // splits into four parts.
  std::string T = Trim(Text);
  if (T.empty() || T.front() != '[')
    throw Error();
  if (T.back() == ']')
    T.pop_back();
  std::vector<std::string> Parts;
  SplitString(std::string_view(T).substr(1), ';', Parts);
  float C[4];
  if (Parts.size() != 4)
    throw Error("A quaternion needs four components: \"%s\"", Text);
  for (size_t I = 0; I < 4; ++I)
    if (!SafeTryStrToFloat(Trim(Parts[I]), C[I]))
      throw Error("A quaternion needs four components: \"%s\"", Text);
  return TGQuaternion{C[0], C[1], C[2], C[3]};
}

std::string FormatQuaternion(const TGQuaternion& Q) {
  // Components are written with three decimals, so a value such as 0.70710678 is saved as 0.707.
  return "[" + Format("%0.3f; %0.3f; %0.3f; %0.3f", {Q.X, Q.Y, Q.Z, Q.W}) + "]";
}

} // namespace

TGQuaternionEnv::TGQuaternionEnv(TGObject* AOwner, std::string_view AName)
    : TGObject(AOwner)
    , FName(AName) {}

void TGQuaternionEnv::AssignTo(TGObject* Dest) const {
  auto* D = ObjectCast<TGQuaternionEnv>(Dest);
  if (!D) {
    inherited::AssignTo(Dest);
    return;
  }
  D->FName = FName;
  D->FQuaternions = FQuaternions;
  D->FTimeMarkers = FTimeMarkers;
}

TGQuaternion TGQuaternionEnv::Value(int32_t Time) const {
  // An empty track, or a time before the first key, gives the identity; a time at or after the
  // last key gives the last key.
  if (FTimeMarkers.empty() || Time < FTimeMarkers.front())
    return QuatIdentity;
  if (Time >= FTimeMarkers.back())
    return FQuaternions.back();
  // The last key at or before Time; a later one exists.
  const size_t I = static_cast<size_t>(
      std::upper_bound(FTimeMarkers.begin(), FTimeMarkers.end(), Time) - FTimeMarkers.begin() - 1);
  const double T0 = FTimeMarkers[I];
  const double T1 = FTimeMarkers[I + 1];
  const auto Frac = static_cast<float>((Time - T0) / (T1 - T0));
  return QuatSlerp(FQuaternions[I], FQuaternions[I + 1], Frac);
}

void TGQuaternionEnv::SetValue(int32_t Time, const TGQuaternion& Q) {
  // lower_bound finds the first time at or after Time; inserting at the same index in both vectors
  // keeps them parallel and sorted.
  auto It = std::lower_bound(FTimeMarkers.begin(), FTimeMarkers.end(), Time);
  const auto I = It - FTimeMarkers.begin();
  if (It != FTimeMarkers.end() && *It == Time) {
    FQuaternions[static_cast<size_t>(I)] = Q;
    return;
  }
  FTimeMarkers.insert(It, Time);
  FQuaternions.insert(FQuaternions.begin() + I, Q);
}

void TGQuaternionEnv::Clear() {
  FQuaternions.clear();
  FTimeMarkers.clear();
}

void TGQuaternionEnv::LoadFromXML(const TGXMLNode* Node) {
  Clear();
  // Keys go in through SetValue, so Term elements may come in any order; a repeated time keeps the
  // value that comes later.
  for (const TGXMLNode* Term : *Node->GetChilds("Term"))
    SetValue(Term->GetIntAttr("T"), ParseQuaternion(Term->GetStrAttr("Value")));
}

TGXMLNode* TGQuaternionEnv::SaveToXML() const {
  // An empty track saves nothing, and the caller then leaves out the element; otherwise the
  // element is named after the track.
  if (FTimeMarkers.empty())
    return nullptr;
  auto* Node = new TGXMLNode(FName);
  for (size_t I = 0; I < FTimeMarkers.size(); ++I) {
    TGXMLNode* Term = Node->AddChild("Term");
    Term->SetIntAttr("T", FTimeMarkers[I]);
    Term->SetStrAttr("Value", FormatQuaternion(FQuaternions[I]));
  }
  return Node;
}

void TGQuaternionEnv::LoadFromBinary(TGReader& Reader) {
  // The track is cleared before reading, so a failed check below leaves it empty.
  Clear();
  const int32_t Count = Reader.ReadInteger();
  if (Count < 0 || Count > Reader.Stream().Remaining() / CKeyBytes)
    throw Error("Rotation key count %d is out of range", Count);
  std::vector<TGQuaternion> Quaternions(static_cast<size_t>(Count));
  std::vector<int32_t> Times(static_cast<size_t>(Count));
  Reader.Read(Quaternions.data(), int64_t{Count} * int64_t{sizeof(TGQuaternion)});
  Reader.Read(Times.data(), int64_t{Count} * int64_t{sizeof(int32_t)});
  // Times must strictly ascend, which is the order that Value's binary search needs.
  for (size_t I = 1; I < Times.size(); ++I)
    if (Times[I] <= Times[I - 1])
      throw Error("Rotation key times do not ascend (%d after %d)", Times[I], Times[I - 1]);
  FQuaternions = std::move(Quaternions);
  FTimeMarkers = std::move(Times);
}

void TGQuaternionEnv::SaveToBinary(TGWriter& Writer) const {
  // The binary form holds at least one key: no keys are written as the identity at time 0,
  // which turns a frame the same way (an empty count is still read, for older files).
  if (Count() == 0) {
    const int32_t Time = 0;
    Writer.WriteInteger(1);
    Writer.Write(&QuatIdentity, int64_t{sizeof(TGQuaternion)});
    Writer.Write(&Time, int64_t{sizeof(int32_t)});
    return;
  }
  Writer.WriteInteger(Count());
  Writer.Write(FQuaternions.data(), int64_t{Count()} * int64_t{sizeof(TGQuaternion)});
  Writer.Write(FTimeMarkers.data(), int64_t{Count()} * int64_t{sizeof(int32_t)});
}
