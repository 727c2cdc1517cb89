/*
 * Tests the reflection facility, in which a class declared with G_CLASS publishes properties and
 * methods through a static Publish hook that receives a TGClassBuilder. TBase, TDerived and the
 * member-less TQuiet form a three-level chain, so the tests can check inheritance, the order of
 * members across levels and which redeclared method is found. TAbstract checks that a class with a
 * pure virtual member cannot be created. Later tests set properties and call methods through
 * TGVariant values to check conversions and errors. The last ones cover the global class registry
 * and TGClassList, which keeps registration order and can carry a record type beside each class.
 */
#include "object/UGClassBuilder.h"
#include "object/UGClassList.h"

#include <gtest/gtest.h>

namespace {

// Three values, so the ordinal 3 is out of range, and the set value 5 (bits 0 and 2) selects
// shLight and shDeep in the tests below.
enum TShade { shLight, shDark, shDeep };

} // namespace

G_DECLARE_ENUM(TShade);
// The names are given in enumerator order, so "shDeep" is value 2; the Shade property converts
// text to values through these names.
G_ENUM_INFO(TShade, "shLight", "shDark", "shDeep")

namespace {

// Publishes one property through a getter and setter and one straight through a field, plus two
// methods, and names the parameters of one of them.
class TBase : public TGObject {
  G_CLASS(TBase, TGObject)
  explicit TBase(TGObject* AOwner = nullptr)
      : TGObject(AOwner) {}

  int32_t Count() const { return FCount; }
  void SetCount(int32_t V) { FCount = V; }
  std::string Describe() const { return "base"; }
  // Appends S Times times, so zero or a negative count gives an empty string; for example ("ab",
  // 3) gives "ababab".
  std::string Echo(const std::string& S, int32_t Times) {
    std::string Out;
    for (int I = 0; I < Times; ++I) {
      Out += S;
    }
    return Out;
  }

  // The chained calls fix the order that Properties() and Methods() report, so Count comes before
  // Label. Label passes the field pointer as both reader and writer.
  static void Publish(TGClassBuilder<TBase>& B) {
    B.Property("Count", &TBase::Count, &TBase::SetCount)
        .Property("Label", &TBase::FLabel, &TBase::FLabel)
        .Method("Describe", &TBase::Describe)
        .Method("Echo", &TBase::Echo, {"S", "Times"});
  }

  int32_t FCount = 0;
  std::string FLabel;
};
G_IMPLEMENT_CLASS(TBase)

class TDerived : public TBase {
  G_CLASS(TDerived, TBase)
  explicit TDerived(TGObject* AOwner = nullptr)
      : TBase(AOwner) {}

  // Hides TBase::Describe, which is not virtual, and is published again below, so the class chain
  // carries two Describe entries and lookup has to reach this one first.
  std::string Describe() const { return "derived"; }
  TShade Shade() const { return FShade; }
  void SetShade(TShade V) { FShade = V; }
  TGSet<TShade> Shades() const { return FShades; }
  void SetShades(TGSet<TShade> V) { FShades = V; }
  // There is no setter, so the published property is read-only.
  float Ratio() const { return 0.5f; }
  TBase* Partner() const { return FPartner; }
  void SetPartner(TBase* V) { FPartner = V; }
  uint8_t Small() const { return FSmall; }
  void SetSmall(uint8_t V) { FSmall = V; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool V) { FFlag = V; }
  // Each argument adds an amount that can be told apart from the others: A, plus B truncated, plus
  // 100 for C, plus 1000 for a non-null D. For example ("2", 3.7, true, object) gives 2 + 3 + 100
  // + 1000 = 1105.
  int32_t Sum(int32_t A, double B, bool C, TBase* D) {
    return A + static_cast<int32_t>(B) + (C ? 100 : 0) + (D ? 1000 : 0);
  }

  // Publishes only the members this class adds; Count and Label are inherited from TBase's own
  // Publish.
  static void Publish(TGClassBuilder<TDerived>& B) {
    B.Property("Shade", &TDerived::Shade, &TDerived::SetShade)
        .Property("Shades", &TDerived::Shades, &TDerived::SetShades)
        .Property("Ratio", &TDerived::Ratio)
        .Property("Partner", &TDerived::Partner, &TDerived::SetPartner)
        .Property("Small", &TDerived::Small, &TDerived::SetSmall)
        .Property("Flag", &TDerived::Flag, &TDerived::SetFlag)
        .Method("Describe", &TDerived::Describe)
        .Method("Sum", &TDerived::Sum);
  }

  TShade FShade = shLight;
  TGSet<TShade> FShades;
  TBase* FPartner = nullptr;
  uint8_t FSmall = 0;
  bool FFlag = false;
};
G_IMPLEMENT_CLASS(TDerived)

// No Publish of its own: it must not repeat its parent's members.
class TQuiet : public TDerived {
  G_CLASS(TQuiet, TDerived)
  explicit TQuiet(TGObject* AOwner = nullptr)
      : TDerived(AOwner) {}
};
G_IMPLEMENT_CLASS(TQuiet)

class TAbstract : public TGObject {
  G_CLASS(TAbstract, TGObject)
  explicit TAbstract(TGObject* AOwner)
      : TGObject(AOwner) {}
  // The pure virtual member makes the class abstract, so CanCreate has to report false and
  // CreateInstance has to throw instead of constructing it.
  virtual void Pure() = 0;
};
G_IMPLEMENT_CLASS(TAbstract)

std::vector<std::string> Names(const std::vector<const TGPropInfo*>& Props) {
  std::vector<std::string> Out;
  // Reduces property records to their names, so a whole list can be compared in one expectation.
  for (const TGPropInfo* P : Props) {
    Out.push_back(P->Name);
  }
  return Out;
}

} // namespace

TEST(ClassFacility, NamesParentsAndMemberOrder) {
  // TQuiet adds no members, so its property list holds TBase's two followed by TDerived's six,
  // eight in all, from the root down.
  TGClass C = TQuiet::StaticClass();
  EXPECT_EQ(C->Name, "TQuiet");
  EXPECT_EQ(C->Parent, TDerived::StaticClass());
  EXPECT_TRUE(C->InheritsFrom(TBase::StaticClass()));
  EXPECT_TRUE(C->InheritsFrom(TGObject::StaticClass()));
  EXPECT_FALSE(TBase::StaticClass()->InheritsFrom(TDerived::StaticClass()));
  EXPECT_EQ(Names(C->Properties()),
            (std::vector<std::string>{"Count", "Label", "Shade", "Shades", "Ratio", "Partner",
                                      "Small", "Flag"}));
  // Own methods first: the redeclared Describe is found before the parent's.
  std::vector<std::string> Methods;
  for (const TGMethodInfo* M : C->Methods()) {
    Methods.push_back(M->Name);
  }
  // TDerived's Describe and Sum come first, then TBase's Describe and Echo; TQuiet contributes
  // none.
  EXPECT_EQ(Methods, (std::vector<std::string>{"Describe", "Sum", "Describe", "Echo"}));
  // Creating through the class record gives a TQuiet, and its inherited Describe resolves to the
  // TDerived version.
  TGObjectPtr<TGObject> Obj(C->CreateInstance(nullptr));
  EXPECT_EQ(C->FindMethod("Describe")->Call(*Obj, {}).ToString(), "derived");
  EXPECT_EQ(C->FindProperty("count"), nullptr); // names are case-sensitive
  EXPECT_EQ(Obj->ClassName(), "TQuiet");
  EXPECT_FALSE(TAbstract::StaticClass()->CanCreate());
  // The abstract class is refused with an exception instead of being constructed.
  EXPECT_THROW(TAbstract::StaticClass()->CreateInstance(nullptr), EGException);
}

TEST(ClassFacility, PropertiesConvertToTheirTypes) {
  TGObjectPtr<TDerived> D(new TDerived());
  TGClass C = D->ClassType();
  // The text "42" is parsed into the int32_t property.
  C->FindProperty("Count")->Set(*D, TGVariant("42"));
  EXPECT_EQ(D->Count(), 42);
  C->FindProperty("Count")->Set(*D, TGVariant(2.5));
  EXPECT_EQ(D->Count(), 2); // halves round to even
  // The integer is converted to text for the string field.
  C->FindProperty("Label")->Set(*D, TGVariant(7));
  EXPECT_EQ(D->FLabel, "7");
  C->FindProperty("Flag")->Set(*D, TGVariant(true));
  EXPECT_TRUE(D->Flag());
  // Reading the value back keeps the Boolean variant type instead of widening it to an integer.
  EXPECT_EQ(C->FindProperty("Flag")->Get(*D).VType(), varBoolean);

  const TGPropInfo* Shade = C->FindProperty("Shade");
  EXPECT_EQ(Shade->Type.Kind, TGTypeKind::Enumeration);
  // Enumeration names match without regard to case, so "SHDEEP" selects shDeep.
  Shade->Set(*D, TGVariant("SHDEEP"));
  EXPECT_EQ(D->Shade(), shDeep);
  // An integer is taken as the ordinal, so 1 is shDark.
  Shade->Set(*D, TGVariant(1));
  EXPECT_EQ(D->Shade(), shDark);
  EXPECT_EQ(Shade->Get(*D).ToInteger(), 1);
  // 3 lies past shDeep (2), and "shNone" is not a listed name, so both are conversion errors and
  // nothing is stored.
  EXPECT_THROW(Shade->Set(*D, TGVariant(3)), EConvertError);
  EXPECT_THROW(Shade->Set(*D, TGVariant("shNone")), EConvertError);

  // 5 is binary 101, with bits 0 and 2 set, so shLight and shDeep become members and shDark does
  // not.
  C->FindProperty("Shades")->Set(*D, TGVariant(5));
  EXPECT_TRUE(D->Shades().Contains(shLight));
  EXPECT_FALSE(D->Shades().Contains(shDark));
  EXPECT_TRUE(D->Shades().Contains(shDeep));

  EXPECT_TRUE(C->FindProperty("Ratio")->ReadOnly());
  EXPECT_FLOAT_EQ(C->FindProperty("Ratio")->Get(*D).ToSingle(), 0.5f);
  // 256 does not fit uint8_t (0 to 255), so it is refused instead of wrapping to 0.
  EXPECT_THROW(C->FindProperty("Small")->Set(*D, TGVariant(256)), EConvertError);
  // Null has no integer form, so it is refused instead of being read as 0.
  EXPECT_THROW(C->FindProperty("Count")->Set(*D, TGVariant::Null()), EConvertError);
}

TEST(ClassFacility, ObjectPropertiesCheckTheClass) {
  TGObjectPtr<TDerived> D(new TDerived());
  TGObjectPtr<TBase> Partner(new TBase());
  TGObjectPtr<TGObject> Stranger(new TGObject());
  const TGPropInfo* P = D->ClassType()->FindProperty("Partner");
  // The property records TBase as the class that any stored object must inherit from.
  EXPECT_EQ(P->Type.ObjectClass(), TBase::StaticClass());
  P->Set(*D, TGVariant(static_cast<TGObject*>(Partner.get())));
  EXPECT_EQ(D->Partner(), Partner.get());
  EXPECT_EQ(P->Get(*D).ToObject(), Partner.get());
  // A plain TGObject does not inherit from TBase, so storing it is an invalid cast.
  EXPECT_THROW(P->Set(*D, TGVariant(Stranger.get())), EInvalidCast);
  // An empty variant stores nullptr.
  P->Set(*D, TGVariant());
  EXPECT_EQ(D->Partner(), nullptr);
}

TEST(ClassFacility, MethodsConvertArgumentsAndReportMismatches) {
  TGObjectPtr<TDerived> D(new TDerived());
  TGObjectPtr<TBase> Other(new TBase());
  const TGMethodInfo* Sum = D->ClassType()->FindMethod("Sum");
  // Sum was published without parameter names, but its four parameters are still typed from the
  // signature.
  ASSERT_EQ(Sum->Params.size(), 4u);
  EXPECT_EQ(Sum->Params[3].Type.Kind, TGTypeKind::Object);
  std::vector<TGVariant> Args{TGVariant("2"), TGVariant(3.7), TGVariant(true),
                              TGVariant(static_cast<TGObject*>(Other.get()))};
  // "2" parses to 2, 3.7 keeps its fraction until Sum truncates it to 3, true adds 100 and a
  // non-null object adds 1000.
  EXPECT_EQ(Sum->Call(*D, Args).ToInteger(), 2 + 3 + 100 + 1000);
  // Missing arguments are empty: 0, false, none.
  EXPECT_EQ(Sum->Call(*D, std::vector<TGVariant>{TGVariant(1)}).ToInteger(), 1);
  TGObjectPtr<TGObject> Stranger(new TGObject());
  std::vector<TGVariant> Wrong{TGVariant(1), TGVariant(1), TGVariant(false),
                               TGVariant(Stranger.get())};
  // The fourth argument is a TGObject rather than a TBase; the message counts parameters from 1.
  try {
    Sum->Call(*D, Wrong);
    FAIL();
  } catch (const EGException& E) {
    EXPECT_EQ(E.Text(), "Type mismatch in parameter 4 for method Sum");
  }
  std::vector<TGVariant> Bad{TGVariant("abc")};
  // "abc" cannot become the int32_t for A.
  EXPECT_THROW(Sum->Call(*D, Bad), EGException);
  const TGMethodInfo* Echo = D->ClassType()->FindMethod("Echo");
  // Echo was published with names, so Params carries them.
  EXPECT_EQ(Echo->Params[1].Name, "Times");
  std::vector<TGVariant> EchoArgs{TGVariant("ab"), TGVariant(3)};
  EXPECT_EQ(Echo->Call(*D, EchoArgs).ToString(), "ababab");
  // A call on an object of another class is refused rather than misread.
  EXPECT_THROW(Sum->Call(*Other, Args), EInvalidCast);
}

TEST(ClassFacility, RegistryFindsClassesByExactName) {
  // TBase is registered twice, once in the list and once alone; the loop below checks that only
  // one entry results.
  RegisterClasses({TBase::StaticClass(), TDerived::StaticClass()});
  RegisterClass(TBase::StaticClass());
  EXPECT_EQ(FindClass("TDerived"), TDerived::StaticClass());
  // Lookup in the registry is case-sensitive.
  EXPECT_EQ(FindClass("tderived"), nullptr);
  EXPECT_THROW(GetClass("TNobody"), EGException);
  int Count = 0;
  for (TGClass C : RegisteredClasses()) {
    Count += C == TBase::StaticClass() ? 1 : 0;
  }
  EXPECT_EQ(Count, 1);
}

namespace {

// A registry's record: the class and what the subsystem keeps beside it.
struct TNamedEntry {
  // Add refuses a second entry for TBase even when its caption differs, so entries are told apart
  // by class, not by caption.
  TGClass ClassRef = nullptr;
  std::string Caption;
};

} // namespace

TEST(ClassList, KeepsTheOrderOfRegistrationOnceOrAsOftenAsRegistered) {
  // Without a record type the list holds bare classes. Add returns false for a class that is
  // already present unless its second argument admits repeats.
  TGClassList<> Once;
  EXPECT_TRUE(Once.Add(TDerived::StaticClass()));
  EXPECT_TRUE(Once.Add(TBase::StaticClass()));
  EXPECT_FALSE(Once.Add(TDerived::StaticClass()));
  EXPECT_EQ(Once.Items(), (std::vector<TGClass>{TDerived::StaticClass(), TBase::StaticClass()}));
  TGClassList<> Repeated;
  // Passing true admits the duplicate, so the count reaches 2.
  Repeated.Add(TBase::StaticClass(), true);
  Repeated.Add(TBase::StaticClass(), true);
  EXPECT_EQ(Repeated.Count(), 2u);
  Repeated.Clear();
  EXPECT_FALSE(Repeated.Contains(TBase::StaticClass()));
}

TEST(ClassList, FindsByNameExactlyOrIgnoringCaseAndNamesWhatIsMissing) {
  TGClassList<TNamedEntry> List;
  List.Add({TBase::StaticClass(), "Base"});
  List.Add({TDerived::StaticClass(), "Derived"});
  EXPECT_FALSE(List.Add({TBase::StaticClass(), "Again"}));
  EXPECT_EQ(List.FindClass("TDerived"), TDerived::StaticClass());
  EXPECT_EQ(List.FindClass("tderived"), nullptr);
  // IgnoringCase lets "tderived" match.
  EXPECT_EQ(List.FindClass("tderived", TGNameMatch::IgnoringCase), TDerived::StaticClass());
  const TNamedEntry* Found =
      List.FindIf([](const TNamedEntry& E) { return E.Caption == "Derived"; });
  ASSERT_TRUE(Found);
  EXPECT_EQ(Found->ClassRef, TDerived::StaticClass());
  try {
    // The %s in the format is replaced by the missing name.
    List.GetClass("TNobody", "Unknown test class: %s");
    FAIL() << "a missing class was found";
  } catch (const EGException& E) {
    EXPECT_NE(std::string(E.what()).find("Unknown test class: TNobody"), std::string::npos)
        << E.what();
  }
}
