/*
 * Counts missed clicks toward two limits. The fast checker keeps the times of the last five
 * misses, the incorrect checker counts every miss, and Check passes only while both pass. The
 * screen feeds SetTime every frame. IncorrectClick records at most one miss per update number and
 * clears the classes that have already checked, so Changed becomes true again for each. While
 * counting is on, misses only add to a separate counter, which PopClickCounter reads.
 */
#include "Screens/Play/UClickSequenceChecker.h"

#include "object/UGClassBuilder.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TFastClicksChecker)
G_IMPLEMENT_CLASS(TIncorrectClicksChecker)
G_IMPLEMENT_CLASS(TClickSequenceChecker)

void TFastClicksChecker::Click(int64_t Now) {
  // When the queue is full, the oldest time drops off the front and Now goes last, so
  // FClickQueue[0] stays the oldest of the last five.
  if (FClickCount == CClicks) {
    std::rotate(FClickQueue.begin(), FClickQueue.begin() + 1, FClickQueue.end());
    FClickQueue[CClicks - 1] = Now;
    return;
  }
  FClickQueue[static_cast<size_t>(FClickCount++)] = Now;
}

bool TFastClicksChecker::Check(int64_t Now) const {
  // For example, with the oldest of five clicks at 1000 and Now at 3500, the gap is 2500, under
  // 3000, so Check fails.
  return FClickCount < CClicks || Now - FClickQueue[0] >= CWindow;
}

TClickSequenceChecker::TClickSequenceChecker(TGObject* AOwner)
    : TGObject(AOwner)
    , FFastClicksChecker(new TFastClicksChecker(this))
    , FIncorrectClicksChecker(new TIncorrectClicksChecker(this)) {}

void TClickSequenceChecker::Publish(TGClassBuilder<TClickSequenceChecker>& B) {
  B.Property("IsCounting", &TClickSequenceChecker::IsCounting)
      .Method("StartCountClicks", &TClickSequenceChecker::StartCountClicks)
      .Method("PopClickCounter", &TClickSequenceChecker::PopClickCounter)
      .Method("Reset", &TClickSequenceChecker::Reset);
}

void TClickSequenceChecker::IncorrectClick() {
  if (FIsCounting) {
    ++FCount;
    return;
  }
  if (FUpdateIdx == FOldUpdateIdx) {
    return; // two missed clicks in one frame are one
  }
  FOldUpdateIdx = FUpdateIdx;
  // The list is emptied on each recorded miss, so every state class sees Changed again until it
  // calls RegisterCheck.
  FAuditors.Clear();
  FFastClicksChecker->Click(FNow);
  FIncorrectClicksChecker->Click();
}

bool TClickSequenceChecker::Changed(TGClass StateClass) const {
  return !FAuditors.Contains(StateClass);
}

void TClickSequenceChecker::RegisterCheck(TGClass StateClass) {
  FAuditors.Add(StateClass);
}

bool TClickSequenceChecker::Check() const {
  return FFastClicksChecker->Check(FNow) && FIncorrectClicksChecker->Check();
}

void TClickSequenceChecker::Reset() {
  FFastClicksChecker->Reset();
  FIncorrectClicksChecker->Reset();
}

void TClickSequenceChecker::StartCountClicks() {
  FIsCounting = true;
  FCount = 0;
}

int32_t TClickSequenceChecker::PopClickCounter() {
  FIsCounting = false;
  return FCount;
}
