#pragma once

// A row of push segments, each with a title, an icon and a selected state. The selection style says
// what a click does to the selected states before Pressed reports the segment: select only the
// clicked one (0), toggle it (1), or select nothing (2). Opening is the first time it is shown.

#include <QIcon>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

class SegmentedButton : public QWidget {
  Q_OBJECT
 public:
  enum SelectionStyles : qint64 { kSelectOne = 0, kSelectAny = 1, kSelectNone = 2 };

  explicit SegmentedButton(QWidget* parent = nullptr);

  void AddSegment(const QString& title, const QIcon& icon = QIcon());
  qint64 SegmentCount() const { return segments.size(); }
  QString SegmentTitle(qint64 index) const;
  void SetSegmentTitle(qint64 index, const QString& title);
  bool SegmentSelected(qint64 index) const;
  void SetSegmentSelected(qint64 index, bool selected);

  qint64 SelectionStyle() const { return selectionStyle; }
  void SetSelectionStyle(qint64 style) { selectionStyle = style; }

  // The segment's button, for tests and styling.
  QToolButton* Segment(qint64 index) const;

 Q_SIGNALS:
  void Open();
  void Pressed(qint64 index);

 protected:
  virtual void Event_Open();
  virtual void Event_Pressed(qint64 index);

  bool event(QEvent* e) override;

 private:
  void SegmentClicked(qint64 index);

  QHBoxLayout* row;
  QList<QToolButton*> segments;
  qint64 selectionStyle = kSelectOne;
  bool opened = false;
};
