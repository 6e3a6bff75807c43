#include "controls/TogglePushButton.h"

void TogglePushButton::SetValue(bool value) {
  if (SegmentCount() < 1) return;
  SetSegmentSelected(0, value);
  if (mValue == value) return;
  mValue = value;
  Q_EMIT ValueChanged(value);
}

void TogglePushButton::Event_Open() {
  SetSelectionStyle(kSelectOne);
  Q_EMIT Open();
}

void TogglePushButton::Event_Pressed(qint64) {
  // Whichever segment was pressed: the holder's handler sees the new value.
  SetValue(!Value());
  Q_EMIT Pressed();
}
