#pragma once

// A one-segment push button with an on/off state: every press flips Value, and the segment shows
// pressed while Value is on. The search window's player-cooperation button is one; its Value is the
// program's record of whether cooperation is on.

#include "controls/SegmentedButton.h"

class TogglePushButton : public SegmentedButton {
  Q_OBJECT
 public:
  explicit TogglePushButton(QWidget* parent = nullptr) : SegmentedButton(parent) {}

  // Read: the stored state, whatever the segment shows. Write: the first segment follows, then the
  // state; without a segment nothing changes.
  bool Value() const { return mValue; }
  void SetValue(bool value);

  // The first segment's title; empty, and not writable, without a segment.
  QString Caption() const { return SegmentTitle(0); }
  void SetCaption(const QString& caption) { SetSegmentTitle(0, caption); }

 Q_SIGNALS:
  void Open();
  void Pressed();
  // Value changed, whoever changed it.
  void ValueChanged(bool value);

 protected:
  void Event_Open() override;
  void Event_Pressed(qint64 index) override;

 private:
  bool mValue = false;
};
