/*
 * Implements timed value sequences. Each kind keeps its terms in a vector sorted by strictly
 * increasing time, finds them by binary search, and answers a time before the first term with the
 * default value. StoreTerm is where a term is inserted or overwritten, and each insert, removal or
 * clear advances TermTimesGeneration. The loaders and savers convert each term through the virtual
 * StrToVar and VarToStr. A kind changes its text form by overriding just those two. The colour
 * envelope mirrors its terms into three float channel envelopes, and the resource sequence takes a
 * reference and a destroy subscription for the resources its terms hold.
 */
#include "sequences/UGVarSeq.h"

#include "base/UGStrUtils.h"
#include "io/UGReader.h"
#include "io/UGWriter.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResource.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

G_IMPLEMENT_CLASS(TGVarSeq)
G_IMPLEMENT_CLASS(TGIntegerSeq)
G_IMPLEMENT_CLASS(TGRealSeq)
G_IMPLEMENT_CLASS(TGBoolSeq)
G_IMPLEMENT_CLASS(TGStringSeq)
G_IMPLEMENT_CLASS(TGWideStringSeq)
G_IMPLEMENT_CLASS(TGBlendingSeq)
G_IMPLEMENT_CLASS(TGTextureFilterSeq)
G_IMPLEMENT_CLASS(TGTextAlignSeq)
G_IMPLEMENT_CLASS(TGTextVAlignSeq)
G_IMPLEMENT_CLASS(TGParticleEmitterShapeSeq)
G_IMPLEMENT_CLASS(TGRealEnv)
G_IMPLEMENT_CLASS(TGIntegerEnv)
G_IMPLEMENT_CLASS(TGColorEnv)
G_IMPLEMENT_CLASS(TGResourceSeq)

uint64_t TermTimesGeneration = 1;

namespace {

// The smallest encoding of one term of a float envelope: an integer value (tag and one byte)
// and a float value (tag and four bytes). Bounds the count a stream can hold.
constexpr int64_t CMinRealTermBytes = 2 + 5;

// Comparator for std::lower_bound over terms. It finds the first term whose time is not before
// Time, which relies on FTerms staying sorted.
bool TermTimeLess(const TGVarTerm& Term, int32_t Time) {
  return Term.Time < Time;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TGVarSeq

TGVarSeq::TGVarSeq(std::string_view AName, const TGVariant& ADefValue)
    : TGObject(nullptr)
    , FName(AName)
    , FDefValue(ADefValue) {}

// Replaces the destination's terms with this one's: Clear first, then copy each term through the
// destination's virtual SetValue. The destination kind applies its own conversion and side
// effects, so a resource destination takes references and a colour destination fills its channels.
// A destination that is not a sequence is handed to the base class.
void TGVarSeq::AssignTo(TGObject* Dest) const {
  auto* D = dynamic_cast<TGVarSeq*>(Dest);
  if (!D)
    return inherited::AssignTo(Dest);
  D->Clear();
  D->FDefValue = FDefValue;
  for (const TGVarTerm& T : FTerms)
    D->SetValue(T.Time, T.Value);
}

namespace {

// A term's text as the value it reads as: an integer, a float, a switch, or else the text.
void ParseTermText(const std::string& Text, TGVariant& Value) {
  int32_t I;
  float F;
  bool B;
  // The order settles ambiguous texts. "1" becomes an integer, not a float or a switch, and "1.5"
  // becomes a float. Only a text that is neither number is tried as a switch, and anything else
  // stays a string.
  if (TryStrToInt(Text, I))
    Value = TGVariant(I);
  else if (SafeTryStrToFloat(Text, F))
    Value = TGVariant(F);
  else if (TryStrToBool(Text, B))
    Value = TGVariant(B);
  else
    Value = TGVariant(Text);
}

} // namespace

void TGVarSeq::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                        TGVariant& Value) const {
  (void)Context;
  // Numeric kinds reject a text that is not a number; the other kinds keep whatever ParseTermText
  // makes of it.
  if (HoldsNumbers())
    StrToNumber(Text, Value);
  else
    ParseTermText(Text, Value);
}

void TGVarSeq::StrToNumber(const std::string& Text, TGVariant& Value) const {
  // E.g. "12" parses as an integer and passes, while "abc" parses as a string and throws
  // EConvertError naming the sequence and the text.
  ParseTermText(Text, Value);
  if (!Value.IsNumeric() && Value.VType() != varBoolean)
    throw EConvertError(Format("Sequence \"%s\": \"%s\" is not a number", {FName, Text}));
}

// Envelopes always demand numbers, whatever HoldsNumbers says.
void TGRealEnv::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                         TGVariant& Value) const {
  (void)Context;
  StrToNumber(Text, Value);
}

void TGIntegerEnv::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                            TGVariant& Value) const {
  (void)Context;
  StrToNumber(Text, Value);
}

void TGColorEnv::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                          TGVariant& Value) const {
  (void)Context;
  StrToNumber(Text, Value);
}

// Floats are written in fixed notation with three decimals, e.g. 0.1f becomes "0.100", so a saved
// float is rounded to thousandths. 400 bytes hold any double in fixed form. If to_chars still
// fails, the text is left empty. Other values use the variant's own ToString.
void TGVarSeq::VarToStr(const TGVariant& Value, std::string& Text) const {
  if (Value.IsFloat()) {
    char Buf[400];
    auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value.ToDouble(), std::chars_format::fixed, 3);
    Text.assign(Buf, R.ec == std::errc() ? R.ptr : Buf);
  } else {
    Text = Value.ToString();
  }
}

// Returns the last term at or before Time: upper_bound finds the first term later than Time, and
// the step back gives the active one. E.g. with terms at 0, 100 and 200, Time 150 makes
// upper_bound point at index 2 and gives 1, while Time 200 gives 2. Times before the first term,
// or at or past CVarSeqEndOfTime, have no active term.
int TGVarSeq::FindActiveTerm(int32_t Time) const {
  if (FTerms.empty() || Time < FTerms.front().Time || Time >= CVarSeqEndOfTime)
    return -1;
  auto It = std::upper_bound(FTerms.begin(), FTerms.end(), Time,
                             [](int32_t T, const TGVarTerm& Term) { return T < Term.Time; });
  return static_cast<int>(It - FTerms.begin()) - 1;
}

// Works on the half-open range [T1, T2): lower_bound finds the first term at or after T1, which is
// accepted only if it lies before T2. E.g. with terms at 0, 100 and 200, [100, 200) gives 1 and
// [150, 200) gives -1.
int TGVarSeq::FindTermBetween(int32_t T1, int32_t T2) const {
  auto It = std::lower_bound(FTerms.begin(), FTerms.end(), T1, TermTimeLess);
  if (It == FTerms.end() || It->Time >= T2)
    return -1;
  return static_cast<int>(It - FTerms.begin());
}

int TGVarSeq::IndexOfTerm(int32_t Time) const {
  // FTerms holds no duplicate times, so at most one term can match.
  auto It = std::lower_bound(FTerms.begin(), FTerms.end(), Time, TermTimeLess);
  if (It == FTerms.end() || It->Time != Time)
    return -1;
  return static_cast<int>(It - FTerms.begin());
}

void TGVarSeq::GetTerm(int Index, TGVarTerm& Term) const {
  Term = Terms(Index);
}

const TGVarTerm& TGVarSeq::Terms(int Index) const {
  // Throws ERangeError for an index outside 0..Count-1.
  if (Index < 0 || Index >= GetCount())
    throw ERangeError(Format("List index out of bounds (%d)", {Index}));
  return FTerms[static_cast<size_t>(Index)];
}

// A step function: the value of the active term, or FDefValue before the first term and from
// CVarSeqEndOfTime on.
void TGVarSeq::GetValue(int32_t Time, TGVariant& Value) const {
  const int I = FindActiveTerm(Time);
  Value = I < 0 ? FDefValue : FTerms[static_cast<size_t>(I)].Value;
}

// Keeps FTerms sorted with unique times. An existing term at Time is overwritten in place, which
// leaves the set of times unchanged and so does not advance the generation. A new time is inserted
// at its sorted position and does advance it.
void TGVarSeq::StoreTerm(int32_t Time, const TGVariant& Value) {
  auto It = std::lower_bound(FTerms.begin(), FTerms.end(), Time, TermTimeLess);
  if (It != FTerms.end() && It->Time == Time) {
    It->Value = Value;
  } else {
    FTerms.insert(It, TGVarTerm{Time, Value});
    TermTimesChanged();
  }
}

void TGVarSeq::SetValue(int32_t Time, const TGVariant& Value) {
  StoreTerm(Time, Value);
}

void TGVarSeq::Clear() {
  // Advances the generation even when the sequence was already empty.
  FTerms.clear();
  TermTimesChanged();
}

template <class F>
void TGVarSeq::OptimizeWith(F Same) {
  size_t I = 1;
  while (I + 1 < FTerms.size()) {
    if (Same(FTerms[I - 1].Value, FTerms[I].Value, FTerms[I + 1].Value))
      RemoveTerm(static_cast<int>(I));
    else
      ++I;
  }
}

void TGVarSeq::Optimize() {
  // Drops a term equal to both neighbours, since it lies on a flat stretch of the step function.
  OptimizeWith([](const TGVariant& Prev, const TGVariant& V, const TGVariant& Next) {
    return V == Prev && V == Next;
  });
}

void TGVarSeq::OptimizeRough() {
  // The base kinds have no tolerance, so the rough pass is the exact one.
  Optimize();
}

bool TGVarSeq::HasReferenceTo(const TGResource* Resource) const {
  (void)Resource;
  // Only resource sequences hold references.
  return false;
}

void TGVarSeq::RemoveTerm(int Index) {
  // An out-of-range index is ignored here, while Terms throws for one.
  if (Index < 0 || Index >= GetCount())
    return;
  FTerms.erase(FTerms.begin() + Index);
  TermTimesChanged();
}

// Reads a count, then pairs of time and text, converting each text with this kind's StrToVar and
// storing it with SetValue. Loaded terms join the existing ones rather than replacing them. A
// repeated time overwrites the earlier value, and times in any order end up sorted. A negative
// count throws EReadError.
void TGVarSeq::LoadFromBinary(TGResourceLibrary* Context, TGReader& Reader) {
  const int32_t N = Reader.ReadInteger();
  if (N < 0)
    throw EReadError(Format("Sequence \"%s\": negative term count", {FName}));
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Time = Reader.ReadInteger();
    const std::string Text = Reader.ReadString();
    TGVariant V;
    StrToVar(Context, Text, V);
    SetValue(Time, V);
  }
}

// Each "Term" child gives a time in attribute T and a Value text run through DecodeText. Kinds
// whose ConvertsText is false keep that text as a string. A null node loads nothing, and, as in
// the binary loader, existing terms are kept.
void TGVarSeq::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  if (!Node)
    return;
  TGXMLCollection* Terms = Node->GetChilds("Term");
  for (int I = 0; I < Terms->GetCount(); ++I) {
    const TGXMLNode* Term = Terms->GetItem(I);
    const int32_t Time = Term->GetIntAttr("T");
    const std::string Text = DecodeText(Term->GetStrAttr("Value"));
    TGVariant V;
    if (ConvertsText())
      StrToVar(Context, Text, V);
    else
      V = TGVariant(Text);
    SetValue(Time, V);
  }
}

void TGVarSeq::SaveToBinary(TGWriter& Writer) const {
  // The layout the base LoadFromBinary reads: the count, then each time followed by its value as
  // text from VarToStr.
  Writer.WriteInteger(GetCount());
  std::string Text;
  for (const TGVarTerm& T : FTerms) {
    Writer.WriteInteger(T.Time);
    VarToStr(T.Value, Text);
    Writer.WriteString(Text);
  }
}

TGXMLNode* TGVarSeq::SaveToXML() const {
  // An empty sequence yields no node. Otherwise the node is named after the sequence, and
  // EncodeText is the counterpart of the DecodeText used on load.
  if (FTerms.empty())
    return nullptr;
  auto* Node = new TGXMLNode(FName);
  std::string Text;
  for (const TGVarTerm& T : FTerms) {
    TGXMLNode* Term = Node->AddChild("Term");
    Term->SetIntAttr("T", T.Time);
    VarToStr(T.Value, Text);
    Term->SetStrAttr("Value", EncodeText(Text));
  }
  return Node;
}

// ---------------------------------------------------------------------------------------------
// Texts

void TGStringSeq::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                           TGVariant& Value) const {
  (void)Context;
  // Any text, even a number, stays a string.
  Value = TGVariant(Text);
}

void TGStringSeq::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  TGVarSeq::LoadFromXML(Context, Node); // ConvertsText() keeps the texts as written
}

// ---------------------------------------------------------------------------------------------
// TGRealEnv

TGRealEnv::TGRealEnv(std::string_view AName, float ADefValue, TGBoolSeq* ACurved,
                     bool ACurvedByDefault)
    : TGVarSeq(AName, TGVariant(ADefValue))
    , FCurved(ACurved)
    , FCurvedByDefault(ACurvedByDefault) {}

// The Catmull-Rom spline through P0..P3 at S (0 <= S < 1), between P1 and P2.
static float CatmullRomSpline(long double P0, long double P1, long double P2, long double P3,
                              long double S) {
  // Uniform Catmull-Rom in long double. At S=0 it gives P1 and at S=1 it gives P2, so the curve
  // passes through the keys. E.g. P0..P3 = 0, 0, 1, 1 at S=0.5 gives 0.5·(0 + 0.5 + 0.75 − 0.25) =
  // 0.5.
  const long double S2 = S * S, S3 = S2 * S;
  return static_cast<float>(0.5L * (2 * P1 + (P2 - P0) * S + (2 * P0 - 5 * P1 + 4 * P2 - P3) * S2 +
                                    (-P0 + 3 * P1 - 3 * P2 + P3) * S3));
}

float TGRealEnv::GetRealValue(int32_t Time) const {
  const int I = FindActiveTerm(Time);
  if (I < 0)
    return FDefValue.ToSingle();
  const int N = GetCount();
  const int J = I + 1 < N ? I + 1 : I;
  const TGVarTerm& TI = FTerms[static_cast<size_t>(I)];
  const TGVarTerm& TJ = FTerms[static_cast<size_t>(J)];
  const int64_t Dt = static_cast<int64_t>(TJ.Time) - TI.Time;
  const float VI = TI.Value.ToSingle();
  if (Dt == 0)
    return VI;
  const float VJ = TJ.Value.ToSingle();
  const double S =
      static_cast<double>(static_cast<int64_t>(Time) - TI.Time) / static_cast<double>(Dt);
  // Curving applies when FCurvedByDefault is set or the Curved sequence is true at this time; a
  // null Curved never curves.
  const bool Curve = FCurvedByDefault || (FCurved && FCurved->GetBoolValue(Time));
  if (!Curve)
    return static_cast<float>(VI + (VJ - VI) * S);
  // The outer control points H and K are clamped to the ends, so the first and last segments reuse
  // an end key as their outer point.
  const int H = I > 0 ? I - 1 : I;
  const int K = I + 2 < N ? I + 2 : J;
  return CatmullRomSpline(FTerms[static_cast<size_t>(H)].Value.ToSingle(), VI, VJ,
                          FTerms[static_cast<size_t>(K)].Value.ToSingle(), S);
}

void TGRealEnv::GetValue(int32_t Time, TGVariant& Value) const {
  // The variant always holds a float, even before the first term, where it is the default read
  // with ToSingle.
  Value = TGVariant(GetRealValue(Time));
}

void TGRealEnv::OptimizeRough() {
  // Drops a term within 0.0075 of both current neighbours. E.g. 1.0, 1.005, 1.004 loses the middle
  // term, since 0.005 and 0.001 are both under the tolerance.
  OptimizeWith([](const TGVariant& Prev, const TGVariant& V, const TGVariant& Next) {
    const float X = V.ToSingle();
    return std::fabs(X - Prev.ToSingle()) < 0.0075f && std::fabs(X - Next.ToSingle()) < 0.0075f;
  });
}

// This format stores each value as a raw float and replaces all existing terms. The terms are
// built in a local vector and installed only after the whole stream has been read, so a throw
// leaves the envelope as it was.
void TGRealEnv::LoadFromBinary(TGResourceLibrary* Context, TGReader& Reader) {
  (void)Context;
  const int32_t N = Reader.ReadInteger();
  // A count the stream cannot hold is damage, not a reason to allocate.
  if (N < 0 || N > Reader.Stream().Remaining() / CMinRealTermBytes)
    throw EReadError(Format("Sequence \"%s\": bad term count %d", {FName, N}));
  std::vector<TGVarTerm> Terms;
  Terms.reserve(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Time = Reader.ReadInteger();
    // The terms bypass StoreTerm, so this check keeps FTerms's invariant of strictly rising times.
    if (!Terms.empty() && Time <= Terms.back().Time)
      throw EReadError(Format("Sequence \"%s\": term times are not increasing", {FName}));
    Terms.push_back(TGVarTerm{Time, TGVariant(Reader.ReadSingle())});
  }
  FTerms = std::move(Terms);
  TermTimesChanged();
}

void TGRealEnv::SaveToBinary(TGWriter& Writer) const {
  // The layout LoadFromBinary above reads: the count, then a time and a raw float for each term.
  Writer.WriteInteger(GetCount());
  for (const TGVarTerm& T : FTerms) {
    Writer.WriteInteger(T.Time);
    Writer.WriteSingle(T.Value.ToSingle());
  }
}

// ---------------------------------------------------------------------------------------------
// TGIntegerEnv

void TGIntegerEnv::GetValue(int32_t Time, TGVariant& Value) const {
  // Interpolates linearly from A, the last term at or before Time, to B, the next one. Past the
  // last term B is A, and its value holds. Unlike FindActiveTerm, no CVarSeqEndOfTime cutoff
  // applies. E.g. terms (0, 0) and (100, 10) at Time 25 give F=2.5, which truncates to 2 and also
  // rounds to 2 under the default rounding mode.
  auto It = std::upper_bound(FTerms.begin(), FTerms.end(), Time,
                             [](int32_t T, const TGVarTerm& Term) { return T < Term.Time; });
  if (It == FTerms.begin()) {
    Value = FDefValue;
    return;
  }
  const TGVarTerm& A = *(It - 1);
  const TGVarTerm& B = It == FTerms.end() ? A : *It;
  if (B.Time == A.Time) {
    Value = A.Value;
    return;
  }
  const double VA = A.Value.ToDouble(), VB = B.Value.ToDouble();
  const double F = VA + (VB - VA) * static_cast<double>(static_cast<int64_t>(Time) - A.Time) /
                            static_cast<double>(static_cast<int64_t>(B.Time) - A.Time);
  const double R = FRounding ? std::nearbyint(F) : std::trunc(F);
  // A result outside the int64 range becomes 0 instead of an undefined conversion; NaN fails both
  // comparisons and also gives 0.
  Value = (R >= -9223372036854775808.0 && R < 9223372036854775808.0)
              ? TGVariant(static_cast<int64_t>(R))
              : TGVariant(int64_t{0});
}

// ---------------------------------------------------------------------------------------------
// TGColorEnv

TGColorEnv::TGColorEnv(std::string_view AName)
    : TGVarSeq(AName, TGVariant(int32_t{0xFFFFFF})) {
  // Each channel envelope defaults to 1.0, is linear with no curve sequence, and is owned by this
  // colour envelope through SetOwner.
  FRed = new TGRealEnv("", 1.0f, nullptr, false);
  FGreen = new TGRealEnv("", 1.0f, nullptr, false);
  FBlue = new TGRealEnv("", 1.0f, nullptr, false);
  FRed->SetOwner(this);
  FGreen->SetOwner(this);
  FBlue->SetOwner(this);
}

void TGColorEnv::AssignTo(TGObject* Dest) const {
  // Copies each term through the destination's virtual SetValue, so a colour destination rebuilds
  // its channels from the packed values.
  auto* D = dynamic_cast<TGVarSeq*>(Dest);
  if (!D)
    return TGObject::AssignTo(Dest);
  for (const TGVarTerm& T : FTerms)
    D->SetValue(T.Time, T.Value);
}

void TGColorEnv::GetValue(int32_t Time, TGVariant& Value) const {
  // Each channel is interpolated on its own and then packed. The packed terms stored here are not
  // read, so the channel envelopes alone decide the value.
  const TGColor C = TGColor::Create(0.0, static_cast<double>(FRed->GetRealValue(Time)),
                                    static_cast<double>(FGreen->GetRealValue(Time)),
                                    static_cast<double>(FBlue->GetRealValue(Time)));
  Value = TGVariant(static_cast<uint32_t>(C));
}

void TGColorEnv::SetValue(int32_t Time, const TGVariant& Value) {
  // ToInt64 cast to uint32 keeps the low 32 bits. The bytes at shifts 16, 8 and 0 become fractions
  // of 255 in the red, green and blue channels; e.g. a byte of 128 gives about 0.502. The packed
  // value is also stored as a term for saving and for Terms.
  const auto V = static_cast<uint32_t>(Value.ToInt64());
  FRed->SetRealValue(Time, static_cast<float>((V >> 16) & 0xFF) / 255.0f);
  FGreen->SetRealValue(Time, static_cast<float>((V >> 8) & 0xFF) / 255.0f);
  FBlue->SetRealValue(Time, static_cast<float>(V & 0xFF) / 255.0f);
  StoreTerm(Time, TGVariant(V));
}

void TGColorEnv::Clear() {
  // Clears the packed terms and all three channels, keeping them in step.
  TGVarSeq::Clear();
  FRed->Clear();
  FGreen->Clear();
  FBlue->Clear();
}

void TGColorEnv::RemoveTerm(int Index) {
  // Removes the same index from each channel, which requires the channels to hold exactly the
  // times of the packed terms, as SetValue keeps them.
  TGVarSeq::RemoveTerm(Index);
  FRed->RemoveTerm(Index);
  FGreen->RemoveTerm(Index);
  FBlue->RemoveTerm(Index);
}

// ---------------------------------------------------------------------------------------------
// TGResourceSeq

TGResourceSeq::TGResourceSeq(std::string_view AName, const TGVariant& ADefValue)
    : TGVarSeq(AName, ADefValue) {}

TGResource* TGResourceSeq::ResourceOf(const TGVariant& V) {
  // Only an object variant holding a TGResource counts; any other value, null included, gives
  // nullptr.
  if (V.VType() != varGObject)
    return nullptr;
  return dynamic_cast<TGResource*>(V.ToObject());
}

int TGResourceSeq::ReferencesTo(const TGResource* Resource) const {
  // Counts the terms holding Resource, with null counting as zero. Hold and Drop call this after
  // the term has changed, so the count already reflects the change.
  int N = 0;
  for (const TGVarTerm& T : FTerms)
    if (Resource && ResourceOf(T.Value) == Resource)
      ++N;
  return N;
}

// Called after the term holding Resource was stored.
void TGResourceSeq::Hold(TGResource* Resource) {
  if (!Resource)
    return;
  Resource->AddRef();
  // Each term takes one reference. Only the first term holding the resource subscribes to its
  // destruction, so one subscription serves all its terms.
  if (ReferencesTo(Resource) == 1)
    Subscribe(TGNotification(Resource, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TGResourceSeq::OnResourceDestroy));
}

// Called after the term holding Resource was replaced or removed.
void TGResourceSeq::Drop(TGResource* Resource) {
  if (!Resource)
    return;
  // Another term may still refer to it: keep listening then.
  if (ReferencesTo(Resource) == 0)
    UnSubscribe(Resource);
  // Releases last, after the unsubscribe above has used Resource.
  Resource->Release();
}

void TGResourceSeq::OnResourceDestroy(TGObject* Sender) {
  // Nulls every term holding the destroyed object without releasing it. Those terms then read as
  // null, not as the default value.
  for (TGVarTerm& T : FTerms)
    if (T.Value.VType() == varGObject && T.Value.ToObject() == Sender)
      T.Value = TGVariant::Null();
}

void TGResourceSeq::AssignTo(TGObject* Dest) const {
  // SetValue of a resource sequence takes its references itself.
  TGVarSeq::AssignTo(Dest);
}

void TGResourceSeq::StrToVar(TGResourceLibrary* Context, const std::string& Text,
                             TGVariant& Value) const {
  // Text is a resource URL resolved in Context. Empty text, no library or an unlisted URL gives
  // null rather than an error, and the IndexOf check means GetResource is only asked for a listed
  // URL.
  if (!Context || Text.empty() || Context->IndexOf(Text) < 0)
    Value = TGVariant::Null();
  else
    Value = TGVariant(static_cast<TGObject*>(Context->GetResource(Text)));
}

void TGResourceSeq::VarToStr(const TGVariant& Value, std::string& Text) const {
  // The inverse of StrToVar: the resource's URL, or empty text for null and for values that are
  // not resources.
  const TGResource* R = ResourceOf(Value);
  Text = R ? R->URL() : std::string();
}

// Order matters. The old resource is read before StoreTerm overwrites its term, and Drop runs
// after the store so that ReferencesTo no longer counts this term for it. Hold runs last so the
// count includes the new term. A value that is not a resource is stored as null.
void TGResourceSeq::SetValue(int32_t Time, const TGVariant& Value) {
  TGResource* New = ResourceOf(Value);
  TGVariant Stored = New ? TGVariant(static_cast<TGObject*>(New)) : TGVariant::Null();
  const int I = IndexOfTerm(Time);
  TGResource* Old = I >= 0 ? ResourceOf(FTerms[static_cast<size_t>(I)].Value) : nullptr;
  StoreTerm(Time, Stored);
  Drop(Old);
  Hold(New);
}

bool TGResourceSeq::HasReferenceTo(const TGResource* Resource) const {
  // Null never counts as referenced.
  return Resource && ReferencesTo(Resource) > 0;
}

void TGResourceSeq::Clear() {
  // Swaps the terms out first, so each Drop sees a remaining count of zero and unsubscribes. The
  // reference of each term is then released from the swapped-out copy.
  std::vector<TGVarTerm> Old;
  Old.swap(FTerms);
  TermTimesChanged();
  for (const TGVarTerm& T : Old)
    Drop(ResourceOf(T.Value));
}

void TGResourceSeq::RemoveTerm(int Index) {
  if (Index < 0 || Index >= GetCount())
    return;
  // The resource is read before the base removal erases the term and is dropped after it, so
  // ReferencesTo no longer sees the term.
  TGResource* Old = ResourceOf(FTerms[static_cast<size_t>(Index)].Value);
  TGVarSeq::RemoveTerm(Index);
  Drop(Old);
}

TGResource* TGResourceSeq::GetResValue(int32_t Time) const {
  // Goes through the virtual GetValue, so before the first term this is the default value's
  // resource, if it holds one.
  return ResourceOf(Value(Time));
}

void TGResourceSeq::SetResValue(int32_t Time, TGResource* Value) {
  SetValue(Time, Value ? TGVariant(static_cast<TGObject*>(Value)) : TGVariant::Null());
}

void TGResourceSeq::Destroy() {
  // Clears first, so every held reference is released and every subscription ended before the
  // object goes.
  Clear();
  inherited::Destroy();
}
