/*
 * Runs the ore-detector location. An indicator ticks faster the nearer the pointer comes to the
 * centre of the ore object. The location switches between the far and near indicator at
 * CNearDistance and hides the other one. While ticking, a pointer inside the find spot's
 * rectangle, widened by a margin, marks the ore found, runs the found script and plays a sound.
 * Scripts start and stop the ticking with Tick and TickStop, and read the OreFound and Ticking
 * properties.
 */
#include "Locations/Puzzles/UOreDetectorLocation.h"

#include "animation/UGAnimation.h"
#include "base/UGDebug.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "widgets/UGWindowHost.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TAlaska_06)

namespace {

const char* const COreID = "UraniumOre_01_06";
const char* const CFarID = "Indicator_01_06";
const char* const CNearID = "IndicatorCloser_01_06";
const char* const CSpotID = "Item_01_06";
const char* const CFoundScript = "OreFound_01_06()";
const char* const CFoundSfx = "Match\\BonusMatch.ogg";
constexpr float CSpotMargin = 5;       // pixels the find spot reaches beyond its rectangle
constexpr float CNormalDistance = 250; // at this distance the indicator ticks at its own speed
constexpr float CMaxRate = 20;
constexpr float CStandStill = 10000; // seconds: an animation advanced this far stands at its end

TGFlatVector Mouse() {
  if (!WindowHost) {
    return {};
  }
  // Screen pixels of the pointer, or the origin when there is no window host.
  const TGPoint& P = WindowHost->MousePos();
  return {static_cast<float>(P.X), static_cast<float>(P.Y)};
}

void Hide(TGameObject* Obj) {
  if (Obj && Obj->Visible()) {
    Obj->SetVisible(false);
  }
}

} // namespace

void TAlaska_06::Publish(TGClassBuilder<TAlaska_06>& B) {
  using T = TAlaska_06;
  B.Property("OreFound", &T::OreFoundFlag)
      .Property("Ticking", &T::Ticking)
      .Method("Tick", &T::Tick)
      .Method("TickStop", &T::TickStop);
}

void TAlaska_06::AfterConstruction() {
  inherited::AfterConstruction();
  FOreFound = false;
  FTicking = false;
  FTickingOldValue = false;
}

void TAlaska_06::Tick() {
  // Once the ore is found, Tick can no longer start the ticking.
  FTicking = !FOreFound;
}

void TAlaska_06::TickStop() {
  FTicking = false;
  for (const char* IndicatorID : {CFarID, CNearID}) {
    TGameObject* Obj = Objects()->GetByIDReadOnly(IndicatorID);
    if (!Obj) {
      continue;
    }
    Hide(Obj);
    if (auto* Ani = TryObjectCast<TGAnimation>(Obj->Symbol()->Instance())) {
      // Unlooping the animation and advancing it CStandStill seconds leaves it standing on its
      // last frame.
      Ani->SetLooped(false);
      Ani->Update(CStandStill);
    }
  }
}

float TAlaska_06::Closeness() const {
  const TGameObject* Ore = Objects()->GetByIDReadOnly(COreID);
  if (!Ore) {
    // Without the ore, the distance counts as normal: the rate is 1, so there is no extra ticking.
    return CNormalDistance;
  }
  const TGFlatVector M = Mouse();
  const float D =
      std::hypot(M.X - (Ore->Left() + Ore->Width() / 2), M.Y - (Ore->Top() + Ore->Height() / 2));
  // Never below 0.001, so TickRate has no zero to divide by.
  return std::max(D, 0.001f);
}

float TAlaska_06::TickRate(float Closeness) {
  const float R = CNormalDistance / std::max(Closeness, 0.001f);
  // Rate = (250 / distance)², capped at 20. At 500 px this gives 0.25, at 125 px it gives 4, and
  // at 50 px it would give 25, so it stops at 20.
  return std::min(R * R, CMaxRate);
}

TGameObject* TAlaska_06::Indicator() {
  TGameObject* Far = Objects()->GetByIDReadOnly(CFarID);
  TGameObject* Near = Objects()->GetByIDReadOnly(CNearID);
  const bool UseFar = Closeness() >= CNearDistance;
  // Only one indicator is shown at a time; the other is hidden here each frame.
  Hide(UseFar ? Near : Far);
  return UseFar ? Far : Near;
}

void TAlaska_06::OreFound() {
  FOreFound = true;
  Eval(CFoundScript);
  if (CurrentPlayer) {
    CurrentPlayer->PlaySfx(CFoundSfx);
  }
}

void TAlaska_06::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  TGameObject* Shown = Indicator();
  if (!Shown) {
    return;
  }
  // The shown indicator's visibility follows FTicking every frame.
  Shown->SetVisible(FTicking);
  FTickingOldValue = FTicking;
  if (!FTicking) {
    return;
  }
  if (const TGameObject* Spot = Objects()->GetByIDReadOnly(CSpotID)) {
    const TGFlatVector M = Mouse();
    if (M.X >= Spot->Left() - CSpotMargin && M.X <= Spot->Left() + Spot->Width() + CSpotMargin &&
        M.Y >= Spot->Top() - CSpotMargin && M.Y <= Spot->Top() + Spot->Height() + CSpotMargin) {
      OreFound();
    }
  }
  // The location's own update has advanced the indicator by the frame already: the rest of
  // the rate comes on top. Farther than the normal distance it ticks at its own speed.
  const float Extra = std::max(TickRate(Closeness()) - 1, 0.0f);
  // With rate 4 and a 16 ms frame, the indicator gets 3 × 16 = 48 ms more. At rates of 1 or less
  // the extra is 0.
  Shown->Update(static_cast<int32_t>(std::lround(Extra * static_cast<float>(AInterval))));
}
