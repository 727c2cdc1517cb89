/*
 * Makes and runs one flight. Create stores the control, object and finish procedure and subscribes
 * to the object's destruction. It then builds the animation from the control's catalogue, and only
 * after that does it take the object out of the player's location. Each frame the control calls
 * Update, which counts played milliseconds against the animation's length, and Draw; when Update
 * reports an end, the control pops and frees the flight. TFlyingObject adds picture channels
 * showing the object's points and, in a combo, its bonus, each cloned from a library animation and
 * owned by the flight's animation.
 */
#include "Screens/Shared/UFlyingObject.h"

#include "Screens/Shared/UFlyingConfigurations.h"
#include "Screens/Shared/UFlyingControl.h"
#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "animation/UGLiveText.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "drawables/UGGraphic.h"
#include "locations/UBaseLocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

G_IMPLEMENT_CLASS(TBaseFlyingObject)
G_IMPLEMENT_CLASS(TFlyingObject)

namespace {

// The failure as said to the log: an engine error's own text, without where it was raised.
std::string ReasonOf(const std::exception& E) {
  const auto* Engine = dynamic_cast<const EGException*>(&E);
  return Engine ? Engine->Text() : std::string(E.what());
}

} // namespace

// --- The flight ----------------------------------------------------------------------------------

void TBaseFlyingObject::Setup(TBaseFlyingControl* AControl, TGameObject* AObject,
                              const TFlightFinishEvent& AFinishProc,
                              const std::string& AConfigName) {
  // This is raised before any field changes, so Start refuses the flight and the object is
  // untouched.
  if (!AControl || !AObject) {
    throw Error("A flight needs its control and its object");
  }
  FConfigName = AConfigName;
  FFlyingControl = AControl;
  FGameObject = AObject;
  FFinishProc = AFinishProc;
  FElapsedTime = 0;
  // The object may be freed while it flies. The notification then clears FGameObject, Update ends
  // the flight, and Pop sees it without an object.
  Subscribe(TGNotification(AObject, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TBaseFlyingObject::OnGameObjectDestroyed));
}

void TBaseFlyingObject::Create(TBaseFlyingControl* AControl, TGameObject* AObject,
                               const TFlightFinishEvent& AFinishProc,
                               const std::string& AConfigName) {
  Setup(AControl, AObject, AFinishProc, AConfigName);
  // InitAnimation runs before LeaveLocation, so an error raised while the animation is found or
  // built leaves the object in its location.
  InitAnimation(false, TGFlatVector{0, 0});
  LeaveLocation();
}

void TBaseFlyingObject::Create(TBaseFlyingControl* AControl, TGameObject* AObject,
                               const TGFlatVector& AStartPos, const TFlightFinishEvent& AFinishProc,
                               const std::string& AConfigName) {
  Setup(AControl, AObject, AFinishProc, AConfigName);
  InitAnimation(true, AStartPos);
  LeaveLocation();
}

void TBaseFlyingObject::LeaveLocation() {
  TBaseLocation* Location = CurrentPlayer ? CurrentPlayer->CurrentLocation() : nullptr;
  if (Location) {
    Location->RemoveGameObject(FGameObject);
  }
}

void TBaseFlyingObject::Destroy() {
  if (FGameObject) {
    // This runs only while the object lives; once it is destroyed, FGameObject is already none and
    // there is nothing to unsubscribe.
    UnSubscribe(FGameObject);
    FGameObject = nullptr;
  }
  inherited::Destroy();
}

void TBaseFlyingObject::OwnedObjectDestroying(TGObject* Obj) {
  if (Obj == FFlyAnimation) {
    FFlyAnimation = nullptr;
  }
  inherited::OwnedObjectDestroying(Obj);
}

void TBaseFlyingObject::OnGameObjectDestroyed(TGObject* Sender) {
  if (Sender == FGameObject) {
    FGameObject = nullptr;
  }
}

std::string TBaseFlyingObject::GetFlyingConfigName() const {
  if (!FConfigName.empty()) {
    return FConfigName;
  }
  if (!FGameObject) {
    return std::string();
  }
  if (!FGameObject->FlyingConfigName().empty()) {
    return FGameObject->FlyingConfigName();
  }
  if (TLocationGameObjectBehavior* Behavior = LocationBehaviorOf(FGameObject)) {
    return Behavior->FlyingConfigName(FGameObject);
  }
  // This fallback applies only when no name came from the flight, the object or its location
  // behaviour.
  return FGameObject->IsTool() ? FlightNames::CTool : FlightNames::CDefault;
}

void TBaseFlyingObject::InitAnimation(bool AUseStartPos, const TGFlatVector& AStartPos) {
  TGameObject* Obj = FGameObject;
  const TGColor Color(Obj->Color());
  TGFlatVector Pt = AUseStartPos ? AStartPos : TGFlatVector{Obj->Left(), Obj->Top()};
  // The animation places its channels by their centres: the object's centre, turned with it
  // about its top-left corner.
  const float A = Obj->Angle() * std::numbers::pi_v<float> / 180.0f;
  const TGFlatVector H{Obj->Width() * 0.5f, Obj->Height() * 0.5f};
  Pt.X += std::cos(A) * H.X - std::sin(A) * H.Y;
  Pt.Y += std::cos(A) * H.Y + std::sin(A) * H.X;
  TGFlatVector Scale{1, 1};
  // Scale is the object's size over its graphic's size, so a 40-wide object over a 20-wide graphic
  // gives 2. With no graphic or a zero side, the scale stays 1 and no division by zero happens.
  if (TGGraphic* Graphic = Obj->Gfx(); Graphic && Graphic->Width() != 0 && Graphic->Height() != 0) {
    Scale = TGFlatVector{Obj->Width() / Graphic->Width(), Obj->Height() / Graphic->Height()};
  }

  TFlyingConfig* Config = FFlyingControl->Configs()->GetConfigByName(GetFlyingConfigName());
  TFlyingConfigKeySet Keys;
  Keys.Include(fcsStartPos);
  Keys.Include(fcsScale);
  Keys.Include(fcsAngle);
  TGAnimation* Animation = Config->StartAnimation(Obj, Keys, Pt, Scale, Color, Obj->Angle());
  // A second call replaces the animation and frees the one before.
  if (FFlyAnimation) {
    FFlyAnimation->Free();
  }
  FFlyAnimation = Animation;
  // The flight owns the animation, and OwnedObjectDestroying clears FFlyAnimation if the animation
  // is freed first.
  Animation->SetOwner(this);

  if (!Config->SoundURL().empty() && AD) {
    // A sound that fails is only logged, so it never refuses the flight.
    try {
      AD->PlaySfx(Config->SoundURL());
    } catch (const std::exception& E) {
      ODS("The flight of %s plays no sound: %s", Obj->ID(), ReasonOf(E));
    }
  }
  AnimationChanged();
}

void TBaseFlyingObject::AnimationChanged() {
  if (!FFlyAnimation) {
    return;
  }
  // Update(0) puts every channel at its first moment before the length is read.
  FFlyAnimation->Update(0);
  FTotalTime = FFlyAnimation->TotalTime();
}

void TBaseFlyingObject::Draw() {
  if (!FFlyAnimation || FFailed) {
    return;
  }
  try {
    FFlyAnimation->Draw();
  } catch (const std::exception& E) {
    // Reported once; the flight lands at the next update.
    FFailed = true;
    ODS("The flight of %s cannot be drawn: %s", FGameObject ? FGameObject->ID() : std::string("?"),
        ReasonOf(E));
  }
}

bool TBaseFlyingObject::Update(float Interval) {
  // No animation, no object (destroyed in flight) or a failed draw ends the flight at once.
  if (!FFlyAnimation || !FGameObject || FFailed) {
    return true;
  }
  FFlyAnimation->Update(Interval);
  // A speed that would never let the time run out (none, negative or not a number) counts as
  // normal speed, so that no flight holds the screen for ever.
  float Speed = FFlyAnimation->Speed();
  if (!(Speed > 0) || !std::isfinite(Speed)) {
    Speed = 1;
  }
  // This is the step in milliseconds, truncated: 0.016 s at speed 1.5 gives trunc(24.0) = 24. A
  // step that is not finite adds nothing.
  const double Step = std::trunc(static_cast<double>(Interval) * 1000.0 * Speed);
  const double Elapsed = static_cast<double>(FElapsedTime) + (std::isfinite(Step) ? Step : 0.0);
  // Clamping keeps the sum within int32 range. A flight whose total time is 0 ends on its first
  // update.
  FElapsedTime = static_cast<int32_t>(std::clamp(Elapsed, 0.0, 2147483647.0));
  return FElapsedTime >= FTotalTime;
}

void TBaseFlyingObject::Stop() {
  if (FFlyingControl) {
    // Pop frees this flight and then runs its finish procedure, so nothing may use the flight
    // after Stop returns. Without a control, Stop does nothing.
    FFlyingControl->Pop(this);
  }
}

// --- With the points -----------------------------------------------------------------------------

void TFlyingObject::InitAnimation(bool AUseStartPos, const TGFlatVector& AStartPos) {
  inherited::InitAnimation(AUseStartPos, AStartPos);
  TGameObject* Obj = GameObject();
  const int32_t Points = Obj->Points();
  // Nothing is shown when the object has no points or its taking count is already 1 or more.
  if (Points == 0 || Obj->TakingCount() >= 1) {
    return;
  }
  // The points appear at the centre of the object's bounding rectangle, not at the animation's
  // rotated start point.
  const TGFlatVector Centre = RectCenter(Obj->BoundingRect());
  if (TGAnimation* Shown = PointsAnimation(CPointsURL, 0, Points)) {
    if (Shown->Count() > 1) {
      Shown->Channels(1)->SetVisible(false);
    }
    AddPointsChannel(Shown, Centre, false);
  }
  IPlayScreen* Screen = FlyingControl()->Screen();
  const int Factor = Screen ? Screen->BonusFactor() : 1;
  // The bonus shows what the factor adds: 50 points with factor 3 shows 50 * (3 - 1) = 100. Factor
  // 1, or no screen, shows no bonus.
  if (Factor > 1) {
    if (TGAnimation* Bonus = PointsAnimation(CBonusPointsURL, 2, Points * (Factor - 1))) {
      AddPointsChannel(Bonus, Centre, true);
    }
  }
  // Channels were added after the base class measured the length, so they are brought to their
  // first moment and the length is measured again.
  AnimationChanged();
}

TGAnimation* TFlyingObject::PointsAnimation(const char* URL, int32_t TextChannel, int32_t Points) {
  TGResourceLibrary* Library = MainResourceLibrary();
  try {
    auto* Source =
        Library ? TryObjectCast<TGAnimation>(Library->GetResourceEx(URL, false)) : nullptr;
    if (!Source) {
      ODS("No points shown: no animation %s", std::string(URL));
      return nullptr;
    }
    // A clone is used, so the library's shared animation keeps its own text.
    TGObjectPtr<TGAnimation> Copy(static_cast<TGAnimation*>(Source->Clone(nullptr)));
    auto* Text = TextChannel < Copy->Count()
                     ? TryObjectCast<TGLiveText>(Copy->Channels(TextChannel))
                     : nullptr;
    if (!Text) {
      ODS("No points shown: channel %d of %s is no text", TextChannel, std::string(URL));
      return nullptr;
    }
    // The text channel's keys are cleared, and a single key at time 0 holds the number.
    Text->Data()->Clear();
    Text->Data()->SetWideStringValue(0, std::to_string(Points));
    // The flight's animation keeps the clone while its picture channel shows it.
    Copy->SetOwner(FlyAnimation());
    return Copy.release();
  } catch (const std::exception& E) {
    ODS("No points shown from %s: %s", std::string(URL), ReasonOf(E));
    return nullptr;
  }
}

void TFlyingObject::AddPointsChannel(TGAnimation* Points, const TGFlatVector& Centre,
                                     bool KeepInPlace) {
  TGAnimation* Flight = FlyAnimation();
  auto* Channel = TGChannel::Create<TGLivePicture>(Flight);
  Channel->SetCaption(KeepInPlace ? "BonusPoints" : "Points");
  // A pivot of 0.5 on both axes places the picture by its middle, so its middle falls on Centre.
  Channel->PivotX()->SetRealValue(0, 0.5f);
  Channel->PivotY()->SetRealValue(0, 0.5f);
  Channel->X()->SetRealValue(0, Centre.X);
  Channel->Y()->SetRealValue(0, Centre.Y);
  if (KeepInPlace) {
    // The bonus gets a second key at the flight's current length with the same point, so it is
    // held at Centre from start to end.
    const int32_t End = Flight->TotalTime();
    Channel->X()->SetRealValue(End, Centre.X);
    Channel->Y()->SetRealValue(End, Centre.Y);
  }
  // The picture channel shows the points animation from time 0.
  Channel->Gfx()->SetResValue(0, Points);
}
