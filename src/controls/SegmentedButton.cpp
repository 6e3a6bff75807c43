/*
 * Builds a row of checkable tool buttons and turns their clicks into one signal. A click reaches
 * SegmentClicked, which settles the checked states by the selection style before it calls the
 * virtual Event_Pressed, so a handler reads the final states. Segments are addressed by their
 * zero-based place in the list; an index outside it reads as empty or unselected and writes
 * nothing.
 */
#include "controls/SegmentedButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedButton::SegmentedButton(QWidget* parent) : QWidget(parent), row(new QHBoxLayout(this)) {
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
}

void SegmentedButton::AddSegment(const QString& title, const QIcon& icon) {
  auto* b = new QToolButton(this);
  b->setText(title);
  b->setIcon(icon);
  b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  b->setCheckable(true);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Taken before the append, so it is the new button's own place: 0 for the first segment.
  const qint64 index = segments.size();
  connect(b, &QToolButton::clicked, this, [this, index] { SegmentClicked(index); });
  segments.append(b);
  row->addWidget(b);
}

QToolButton* SegmentedButton::Segment(qint64 index) const {
  return index >= 0 && index < segments.size() ? segments[index] : nullptr;
}

QString SegmentedButton::SegmentTitle(qint64 index) const {
  QToolButton* b = Segment(index);
  return b ? b->text() : QString();
}

void SegmentedButton::SetSegmentTitle(qint64 index, const QString& title) {
  if (QToolButton* b = Segment(index)) b->setText(title);
}

bool SegmentedButton::SegmentSelected(qint64 index) const {
  QToolButton* b = Segment(index);
  return b && b->isChecked();
}

void SegmentedButton::SetSegmentSelected(qint64 index, bool selected) {
  // setChecked does not emit clicked, so a change made here sends no Pressed.
  if (QToolButton* b = Segment(index)) b->setChecked(selected);
}

void SegmentedButton::Event_Open() {
  Q_EMIT Open();
}

void SegmentedButton::Event_Pressed(qint64 index) {
  Q_EMIT Pressed(index);
}

bool SegmentedButton::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  if (e->type() == QEvent::Show && !opened) {
    // Set before the handler runs, so showing the widget again cannot repeat Open.
    opened = true;
    Event_Open();
  }
  return handled;
}

void SegmentedButton::SegmentClicked(qint64 index) {
  // The button has already flipped its own checked state; the style decides what stays.
  for (qint64 i = 0; i < segments.size(); ++i) {
    switch (selectionStyle) {
      case kSelectOne: segments[i]->setChecked(i == index); break;
      case kSelectAny: break;
      default: segments[i]->setChecked(false); break;
    }
  }
  Event_Pressed(index);
}
