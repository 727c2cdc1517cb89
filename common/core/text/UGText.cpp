/*
 * Lays out and draws a block of text that may embed inline tags for images and font changes.
 * Setting the data, font, alignment, spacing or extent only invalidates the layout.
 * GetFormattedText then rebuilds it lazily: it splits the text into words and tags, measures each
 * with the font in effect, breaks lines against the extent's width, and aligns them. Font tags
 * work through a font stack on the text: Apply pushes or pops and TopFont reads it. The stack only
 * points into fonts the tags own, so it is rebuilt during layout and again on every Draw. The
 * language tools at the end lay out dictionary strings and log those that wrap or overflow.
 */
#include "text/UGText.h"

#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSprite.h"
#include "object/UGClassBuilder.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>

G_IMPLEMENT_CLASS(TGTextTag)
G_IMPLEMENT_CLASS(TGText)

bool IsSpaceChar(char32_t C) {
  // Separators for word splitting: control characters up to carriage return, space, the
  // punctuation , . ; : and four further code points. Punctuation counts too, so the next
  // non-separator starts a new word and a line can break there.
  return C <= 0x0D || C == U' ' || C == U',' || C == U'.' || C == U';' || C == U':' ||
         C == 0x3002 || C == 0x30FB || C == 0x3001 || C == 0xFF1A;
}

// --- Tags ----------------------------------------------------------------------------------------

TGTextTag::TGTextTag(TGText* AText, std::string_view AData)
    : TGObject(AText)
    , FText(AText)
    , FData(AData) {
  // Parses in the constructor, so the name, the parameters and any cloned graphic or font exist
  // from the start.
  ParseData();
}

void TGTextTag::Destroy() {
  // The graphic and font are clones made for this tag, so the tag frees them.
  FreeAndNil(FGfx);
  FreeAndNil(FFont);
  inherited::Destroy();
}

// The first parameter of that name wins, and an absent one gives empty text. Names are stored
// lowercased, so only a lowercase Name can match.
std::string TGTextTag::Param(std::string_view Name) const {
  for (const auto& [N, V] : FParams) {
    if (N == Name) {
      return V;
    }
  }
  return {};
}

// Splits the tag body at the first space: the part before it is the lowercased tag name, and the
// rest is a list of name="value" pairs. E.g. 'FONT src="f.fnt" color = "255"' gives the name
// "font" and the parameters src=f.fnt and color=255. Spaces are stripped from names, but values
// are kept as written. Parsing stops at the first pair without an = or a closing quote and keeps
// the pairs before it.
void TGTextTag::ParseData() {
  FParams.clear();
  size_t Blank = FData.find(' ');
  FName = LowerCase(FData.substr(0, Blank));
  std::string_view Rest;
  if (Blank != std::string::npos) {
    Rest = std::string_view(FData).substr(Blank + 1);
  }
  for (;;) {
    size_t Eq = Rest.find('=');
    if (Eq == std::string_view::npos) {
      break;
    }
    size_t Open = Rest.find('"', Eq + 1);
    size_t Close = Open == std::string_view::npos ? Open : Rest.find('"', Open + 1);
    if (Close == std::string_view::npos) {
      break;
    }
    std::string Name;
    for (char C : Rest.substr(0, Eq)) {
      if (C != ' ') {
        Name += C;
      }
    }
    FParams.emplace_back(LowerCase(Name), std::string(Rest.substr(Open + 1, Close - Open - 1)));
    Rest = Rest.substr(Close + 1);
  }

  // Reparsing drops any earlier clones and sizes first, so a tag never keeps a graphic or font
  // from old data.
  FreeAndNil(FGfx);
  FreeAndNil(FFont);
  FWidth = 0;
  FHeight = 0;
  TGResourceLibrary* Lib = FText ? FText->Library() : nullptr;
  auto Known = [Lib](const std::string& URL) {
    // A URL counts only if it is non-empty, valid and listed in the text's library, so GetResource
    // is never asked for an unknown one.
    return Lib && !URL.empty() && ValidateURL(URL) && Lib->IndexOf(URL) >= 0;
  };
  if (FName == "img") {
    std::string Src = Param("src");
    if (Known(Src)) {
      if (auto* G = dynamic_cast<TGGraphic*>(Lib->GetResource(Src))) {
        // Clones the library graphic, so each tag updates and frees its own copy. The tag's size
        // is the graphic's size.
        FGfx = ObjectCast<TGGraphic>(G->Clone(this));
        FWidth = FGfx->Width();
        FHeight = FGfx->Height();
      }
    }
  } else if (FName == "font") {
    std::string Src = Param("src");
    if (Known(Src)) {
      if (auto* F = dynamic_cast<TGFont*>(Lib->GetResource(Src))) {
        FFont = ObjectCast<TGFont>(F->Clone(this));
        int32_t Color = 0;
        // A colour that does not parse leaves the cloned font's own colour. The signed value read
        // is reinterpreted as unsigned.
        if (TryStrToInt(Param("color"), Color)) {
          FFont->SetSelfColor(static_cast<uint32_t>(Color));
        }
      }
    }
  }
}

void TGTextTag::Apply() {
  if (!FText) {
    return;
  }
  // An opening font tag pushes its font, but only if it resolved; a closing tag pops. Image tags
  // do nothing here.
  if (FName == "font") {
    if (FFont) {
      FText->PushFont(FFont);
    }
  } else if (FName == "/font") {
    FText->PopFont();
  }
}

void TGTextTag::Draw(float X, float Y) {
  // Only image tags draw anything.
  if (FGfx) {
    FGfx->Draw(X, Y, 0, 0, 0, 1, 1);
  }
}

void TGTextTag::Update(float DeltaTime) {
  if (FGfx) {
    FGfx->Update(DeltaTime);
  }
}

// --- Text ----------------------------------------------------------------------------------------

void TGText::Destroy() {
  // Invalidate frees the tags before the font reference is dropped.
  Invalidate();
  SetResource(FFont, static_cast<TGFont*>(nullptr));
  inherited::Destroy();
}

TGResourceLibrary* TGText::Library() const {
  // Falls back to the main resource library when none was set.
  return FLibrary ? FLibrary : MainResourceLibrary();
}

void TGText::SetData(std::string_view Value) {
  // FData keeps the text as given, and FFormattedData holds the dictionary's translation, which is
  // what gets laid out. AssignTo and SaveToXML use FData.
  FData = Value;
  FFormattedData = LangDictionary().GetString(FData);
  Invalidate();
}

void TGText::SetFont(TGFont* Value) {
  if (Value != FFont) {
    SetResource(FFont, Value);
  }
  Invalidate();
}

void TGText::SetFontURL(std::string_view Value) {
  // FFontURL records the text as given, and SaveToXML writes it back. The URL is first translated
  // through the dictionary. One that is empty, invalid, unlisted or not a font leaves the current
  // font in place.
  FFontURL = Value;
  std::string URL = LangDictionary().GetString(FFontURL);
  TGResourceLibrary* Lib = Library();
  if (URL.empty() || !Lib || !ValidateURL(URL) || Lib->IndexOf(URL) < 0) {
    return;
  }
  if (auto* F = dynamic_cast<TGFont*>(Lib->GetResourceEx(URL, false))) {
    SetFont(F);
  }
}

void TGText::SetAlign(TGAlign Value) {
  FAlign = Value;
  Invalidate();
}

void TGText::SetVAlign(TGVAlign Value) {
  FVAlign = Value;
  Invalidate();
}

void TGText::SetLineSpacing(float Value) {
  FLineSpacing = Value;
  Invalidate();
}

void TGText::SetExtent(const TGVector& Value) {
  // A width change moves the line breaks, so the layout is invalidated.
  inherited::SetExtent(Value);
  Invalidate();
}

void TGText::Invalidate() {
  // The tags own the pushed fonts: the stack must not outlive them.
  FFontStack.clear();
  // Words own their tag objects, so each invalidation frees them before the lines are dropped.
  for (TGLineOfWords& Line : FFormattedText) {
    for (TGWord& W : Line) {
      FreeAndNil(W.TagObj);
    }
  }
  FFormattedText.clear();
  FLaidOut = false;
}

void TGText::PushFont(TGFont* Value) {
  FFontStack.push_back(Value);
}

void TGText::PopFont() {
  // Popping an empty stack is ignored, so an unmatched closing font tag does nothing.
  if (!FFontStack.empty()) {
    FFontStack.pop_back();
  }
}

TGFont* TGText::TopFont() const {
  // The innermost pushed font, or the text's own font when nothing usable is pushed.
  return FFontStack.empty() || !FFontStack.back() ? FFont : FFontStack.back();
}

// A word starts at the first character, at a carriage return, at an opening "<", or at a
// non-separator after a separator or a tag, so trailing separators stay with their word. E.g. 'Hi
// <img src="a"> you' first gives "Hi " and the tag followed by " ". The pass below then moves that
// space back, ending with "Hi" plus both spaces, the bare tag, and "you".
std::vector<TGText::TSplitWord> TGText::SplitWords(std::u32string_view Text) {
  std::vector<TSplitWord> Words;
  bool InTag = false;
  bool AfterSeparator = false;
  bool AfterTag = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    char32_t C = Text[I];
    // Inside a tag everything up to ">" joins the tag word, separators included. An unclosed tag
    // takes the rest of the text.
    if (InTag) {
      Words.back().S += C;
      if (C == U'>') {
        InTag = false;
        AfterTag = true;
        AfterSeparator = false;
      }
      continue;
    }
    bool Separator = IsSpaceChar(C);
    // "<<" is a "<" shown as it is (a player's name may hold one), no tag.
    const bool Literal = C == U'<' && I + 1 < Text.size() && Text[I + 1] == U'<';
    const bool OpensTag = C == U'<' && !Literal;
    // A closed tag is a word of its own: the next non-separator starts a new word even
    // without a separator in between.
    if (I == 0 || C == U'\r' || OpensTag || (!Separator && (AfterSeparator || AfterTag))) {
      Words.push_back(TSplitWord{{}, OpensTag});
      AfterTag = false;
    }
    Words.back().S += C;
    // Skips the second "<", so the doubled pair adds a single "<" to the word.
    I += Literal ? 1 : 0;
    InTag = OpensTag;
    AfterSeparator = Separator;
  }
  // A tag's trailing separators belong to the word before it.
  for (size_t K = Words.size(); K-- > 1;) {
    if (!Words[K].IsTag) {
      continue;
    }
    std::u32string& W = Words[K].S;
    size_t Close = W.find(U'>');
    // A tag with nothing after ">" is left as it is. K stops at 1, so a leading tag keeps its
    // trailing separators.
    if (Close == std::u32string::npos || Close + 1 == W.size()) {
      continue;
    }
    Words[K - 1].S += W.substr(Close + 1);
    W.erase(Close + 1);
  }
  return Words;
}

void TGText::MakeLayout() {
  // Invalidate runs first, so the old tags are freed, and FLaidOut is set before the early return.
  // With no font or no text, the layout stays an empty list until the next invalidation.
  Invalidate();
  FLaidOut = true;
  ++FLayoutCount;
  TGFormattedText& Lines = FFormattedText;
  if (!FFont || FFormattedData.empty()) {
    return;
  }
  // Without a usable extent, meaning either side under 1, alignment uses a 10000-square box with
  // left and top alignment.
  bool Boxed = FExtent.X >= 1 && FExtent.Y >= 1;
  float BoxW = Boxed ? FExtent.X : 10000;
  float BoxH = Boxed ? FExtent.Y : 10000;
  TGAlign HAlign = Boxed ? FAlign : aLeft;
  TGVAlign VAlign = Boxed ? FVAlign : vaTop;

  // Measure every word; font tags change the font of the words after them.
  std::vector<TGWord> Words;
  for (TSplitWord& Split : SplitWords(UTF8ToCodePoints(FFormattedData))) {
    std::u32string& S = Split.S;
    TGWord W;
    W.S = CodePointsToUTF8(S);
    W.IsTag = Split.IsTag;
    if (W.IsTag) {
      size_t Close = S.find(U'>');
      // The tag body lies between "<" and ">"; without ">" it runs to the end.
      std::u32string Inner = S.substr(1, Close == std::u32string::npos ? S.npos : Close - 1);
      W.TagObj = new TGTextTag(this, CodePointsToUTF8(Inner));
      W.Width = W.TagObj->Width();
      W.Height = W.TagObj->Height();
      // Apply runs while measuring, so a font tag changes TopFont for the words after it; the tag
      // word itself records the font in effect after it.
      W.TagObj->Apply();
      W.Font = TopFont();
    } else {
      W.Font = TopFont();
      W.Width = W.Font->StringWidth(S);
      W.Height = W.Font->Height();
    }
    W.Chars = std::move(S);
    Words.push_back(std::move(W));
  }
  // The measuring pass leaves pointers into the tags on the stack, and Draw replays the tags to
  // rebuild it.
  FFontStack.clear();

  // Break into lines against the extent's width.
  float Base = FFont->Height();
  float X = 0;
  float Y = 0;
  float L = Base;
  Lines.emplace_back();
  for (size_t K = 0; K < Words.size(); ++K) {
    TGWord& W = Words[K];
    // A word breaks the line when it would reach the extent's width, except for the very first
    // word. A word starting with a carriage return always starts a new line. Each line advances Y
    // by its tallest word, at least the base font height, times FLineSpacing.
    if ((K > 0 && X + W.Width >= FExtent.X) || W.Chars.front() == U'\r') {
      Lines.emplace_back();
      X = 0;
      Y += L * FLineSpacing;
      L = Base;
    }
    W.X = X;
    W.Y = Y;
    L = std::max(L, W.Height);
    X += W.Width;
    Lines.back().push_back(std::move(W));
  }

  // Horizontal alignment.
  for (TGLineOfWords& Line : Lines) {
    // Justify needs the total width and the number of words with width. Zero-width words, such as
    // font tags, get no gap after them.
    float Sum = 0;
    int Positive = 0;
    for (const TGWord& W : Line) {
      Sum += W.Width;
      Positive += W.Width > 0 ? 1 : 0;
    }
    switch (HAlign) {
    case aLeft:
      break;
    case aRight: {
      // Packs the words against the right edge, working backwards so their order is kept.
      float Pos = BoxW;
      for (size_t K = Line.size(); K-- > 0;) {
        Pos -= Line[K].Width;
        Line[K].X = Pos;
      }
      break;
    }
    case aCenter: {
      float Pos = (BoxW - Sum) / 2;
      for (TGWord& W : Line) {
        W.X = Pos;
        Pos += W.Width;
      }
      break;
    }
    case aJustify: {
      float Extra = 0;
      // Justify spreads a line only if it has two or more words with width and fills at least 70%
      // of the box without exceeding it by a pixel or more. E.g. a box of 200 and three words
      // totalling 160 give Extra = 40 / 2 = 20 between words. A line wider than the box starts at
      // a negative X, so it overhangs both edges equally.
      if (Positive >= 2 && Sum >= 0.7f * BoxW && Sum < BoxW + 1) {
        Extra = std::max(0.0f, (BoxW - Sum) / static_cast<float>(Positive - 1));
      }
      float Pos = std::min(0.0f, (BoxW - Sum) / 2);
      for (TGWord& W : Line) {
        W.X = Pos;
        if (W.Width > 0) {
          Pos += W.Width + Extra;
        }
      }
      break;
    }
    }
  }

  // Vertical alignment.
  if (VAlign != vaTop) {
    // Measures from the top of the first line to the bottom of the last, where an empty last line
    // counts as one base height. Bottom shifts the whole block by the free space and Middle by
    // half of it; e.g. a box of 100 and text 40 high moves the lines down by 60 or by 30.
    float Bottom = 0;
    for (const TGWord& W : Lines.back()) {
      Bottom = std::max(Bottom, W.Y + W.Height);
    }
    if (Lines.back().empty()) {
      Bottom = std::max(Bottom, Y + Base);
    }
    float Top = Lines.front().empty() ? 0 : Lines.front().front().Y;
    float Shift = BoxH - (Bottom - Top);
    if (VAlign == vaMiddle) {
      Shift /= 2;
    }
    for (TGLineOfWords& Line : Lines) {
      for (TGWord& W : Line) {
        W.Y += Shift;
      }
    }
  }
}

const TGFormattedText& TGText::GetFormattedText() {
  // The layout is rebuilt only after an invalidation, and the returned reference lasts until the
  // next setter or layout.
  if (!FLaidOut) {
    MakeLayout();
  }
  return FFormattedText;
}

void TGText::GetDefaultExtent(float& W, float& H, float MaxWidth) {
  // Without a font or text both results are 100. Otherwise it lays out against MaxWidth, measures,
  // then restores the old width. W is the widest line from its first word's left edge to its last
  // word's right edge, plus 1. H counts the lines at the base font height, ignoring taller words.
  if (!FFont || FFormattedData.empty()) {
    W = 100;
    H = 100;
    return;
  }
  float OldWidth = Width();
  SetWidth(MaxWidth);
  const TGFormattedText& Lines = GetFormattedText();
  W = 0;
  for (const TGLineOfWords& Line : Lines) {
    if (!Line.empty()) {
      W = std::max(W, Line.back().X + Line.back().Width - Line.front().X + 1);
    }
  }
  H = static_cast<float>(Lines.size()) * FFont->Height() * FLineSpacing;
  SetWidth(OldWidth);
}

// Replays the font tags in layout order, so each word is drawn with the font it was measured with.
// The guard clears the stack and ends the sprite batch even if a draw throws. Positions are
// truncated to whole pixels before the offset FX, FY is added.
void TGText::Draw() {
  if (!FFont) {
    return;
  }
  const TGFormattedText& Lines = GetFormattedText();
  TGSprite::BeginBatch();
  struct TEnd {
    TGText* Text;
    ~TEnd() {
      Text->FFontStack.clear();
      TGSprite::EndBatch();
    }
  } End{this};
  FFontStack.clear();
  for (const TGLineOfWords& Line : Lines) {
    for (const TGWord& W : Line) {
      float X = std::trunc(W.X) + FX;
      float Y = std::trunc(W.Y) + FY;
      if (W.IsTag) {
        W.TagObj->Draw(X, Y);
        W.TagObj->Apply();
      } else {
        TopFont()->DrawString(W.Chars, FColor, X, Y, 0, 0);
      }
    }
  }
}

void TGText::Update(float DeltaTime) {
  // Lays out if needed, then advances each tag's cloned graphic.
  for (const TGLineOfWords& Line : GetFormattedText()) {
    for (const TGWord& W : Line) {
      if (W.TagObj) {
        W.TagObj->Update(DeltaTime);
      }
    }
  }
}

void TGText::AssignTo(TGObject* Dest) const {
  TGText* D = dynamic_cast<TGText*>(Dest);
  inherited::AssignTo(Dest);
  if (!D) {
    return;
  }
  // SetFont runs before SetFontURL, so a URL that resolves overrides the copied font. SetData
  // translates the data again in the destination.
  D->SetLibrary(FLibrary);
  D->SetFont(FFont);
  D->SetFontURL(FFontURL);
  D->SetData(FData);
  D->SetAlign(FAlign);
  D->SetVAlign(FVAlign);
  D->SetLineSpacing(FLineSpacing);
  D->FX = FX;
  D->FY = FY;
  D->FColor = FColor;
}

namespace {

// The index of each name is its enum value: SaveToXML indexes these arrays by the enum, and
// WordIndex's result is cast back to it.
constexpr const char* CAlignNames[] = {"Left", "Right", "Center", "Justify"};
constexpr const char* CVAlignNames[] = {"Top", "Middle", "Bottom"};

template <size_t N>
int WordIndex(const char* const (&Names)[N], const std::string& Word) {
  for (size_t I = 0; I < N; ++I) {
    if (Word == Names[I]) {
      return static_cast<int>(I);
    }
  }
  // An unknown name throws, which ends the load before any field has changed.
  throw Error();
}

} // namespace

void TGText::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  // Everything is read before anything changes, so that a bad element leaves the text alone.
  auto NewAlign =
      static_cast<TGAlign>(WordIndex(CAlignNames, Node->GetStrAttrDef("Align", "Left")));
  auto NewVAlign =
      static_cast<TGVAlign>(WordIndex(CVAlignNames, Node->GetStrAttrDef("VAlign", "Top")));
  float NewLineSpacing = Node->GetFloatAttrDef("LineSpacing", 1);
  float NewX = Node->GetFloatAttrDef("X", 0);
  float NewY = Node->GetFloatAttrDef("Y", 0);
  std::string NewFontURL = Node->GetStrAttrDef("FontURL", "");
  // Context replaces the library only when one is given; SetFontURL below resolves against the
  // result.
  if (Context) {
    FLibrary = Context;
  }
  SetFontURL(NewFontURL);
  SetLineSpacing(NewLineSpacing);
  FX = NewX;
  FY = NewY;
  SetAlign(NewAlign);
  SetVAlign(NewVAlign);
  SetData(DecodeText(Node->Text()));
}

TGXMLNode* TGText::SaveToXML() const {
  // TGObjectPtr frees the root if filling it throws. FontURL falls back to the font's own URL. X
  // and Y are left out when they round to 0, which matches the load defaults.
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Text"));
  Root->SetStrAttr("FontURL", FFontURL.empty() ? SafeGetURL(FFont) : FFontURL);
  Root->SetText(EncodeText(FData));
  Root->SetStrAttr("Align", CAlignNames[FAlign]);
  Root->SetStrAttr("VAlign", CVAlignNames[FVAlign]);
  Root->SetFloatAttr("LineSpacing", FLineSpacing);
  if (std::nearbyint(FX) != 0) {
    Root->SetFloatAttr("X", FX);
  }
  if (std::nearbyint(FY) != 0) {
    Root->SetFloatAttr("Y", FY);
  }
  return Root.release();
}

// --- Language tools ------------------------------------------------------------------------------

std::string ShowLineFeeds(const TGFormattedText& Lines) {
  // Joins each line's word texts, with a marker between lines, so a report shows where the layout
  // broke; tag words appear in their source form.
  std::string Out;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) {
      Out += "@NEW_LINE@";
    }
    for (const TGWord& W : Lines[I]) {
      Out += W.S;
    }
  }
  return Out;
}

// Lays Text out in TextObject. It returns the marked lines when the text wraps, or the text itself
// when it fits one line but is wider than the object, and otherwise empty text. The guard restores
// the object's previous data on every exit.
std::string CheckForLineFeeds(std::string_view Text, TGText* TextObject) {
  std::string Saved = TextObject->Data();
  struct TRestore {
    TGText* Object;
    const std::string& Data;
    ~TRestore() { Object->SetData(Data); }
  } Restore{TextObject, Saved};
  TextObject->SetData(Text);
  const TGFormattedText& Lines = TextObject->GetFormattedText();
  if (Lines.size() < 2) {
    TGFont* F = TextObject->Font();
    return F && F->StringWidth(Text) > TextObject->Width() ? std::string(Text) : std::string();
  }
  return ShowLineFeeds(Lines);
}

namespace {

// Checks every dictionary key whose $-wrapped form contains Rule; e.g. the key "#GO#Door" becomes
// "$#GO#Door$". The findings go to a new log named after Report and the local time, in UTF-16 with
// CRLF line ends. A file that cannot be created or written throws. Returns the file name.
std::string RunCheck(TGText* TextObject, std::string_view Rule, std::string_view Report) {
  std::vector<std::string> Lines;
  TGLangDictionary& Dic = LangDictionary();
  for (int I = 0; I < Dic.GetCount(); ++I) {
    std::string Key = "$" + Dic.GetKey(I) + "$";
    if (Key.find(Rule) == std::string::npos) {
      continue;
    }
    std::string R = CheckForLineFeeds(Dic.GetString(Key), TextObject);
    if (!R.empty()) {
      Lines.push_back(Key + " => " + R);
    }
  }
  std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  char Stamp[32];
  std::strftime(Stamp, sizeof Stamp, "%Y.%m.%d %H.%M.%S", &Local);
  std::string FileName = std::string(Report) + " (" + Stamp + ").log";
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  if (!Out) {
    throw Error("Cannot create file \"%s\"", FileName);
  }
  for (const std::string& Line : Lines) {
    for (char16_t C : UTF8ToUTF16(Line + "\r\n")) {
      // Writes the low byte first, whatever the host's byte order.
      const char Bytes[2] = {static_cast<char>(C & 0xFF), static_cast<char>(C >> 8)};
      Out.write(Bytes, 2);
    }
  }
  if (!Out) {
    throw Error("Cannot write file \"%s\"", FileName);
  }
  return FileName;
}

} // namespace

std::string CheckMasterObjectCaptions(TGText* TextObject) {
  // The three checks differ only in the key marker and the log name.
  return RunCheck(TextObject, "#MGO#", "MasterObjectCheck");
}

std::string CheckGameObjectCaptions(TGText* TextObject) {
  return RunCheck(TextObject, "#GO#", "GameObjectCheck");
}

std::string CheckGoalAreaMessages(TGText* TextObject) {
  return RunCheck(TextObject, "#GOAL#", "GoalAreaCheck");
}
