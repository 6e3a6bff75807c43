#include "ui/prefs/PrefsLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <limits>

#include "controls/ControlLocks.h"
#include "controls/QVTextField.h"
#include "controls/RectangleControl.h"
#include "platform/DefaultFonts.h"
#include "ui/prefs/PrefsControls.h"
#include "ui/prefs/winPrefs.h"

namespace prefslayout {

namespace {

QWidget* Make(Kind kind, const QString& caption, QWidget* parent) {
  switch (kind) {
    case Kind::Check: return new QCheckBox(caption, parent);
    case Kind::Label:
    case Kind::Notice: return new QLabel(caption, parent);
    case Kind::Field: return new QVTextField(parent);
    case Kind::PlainField: return new QLineEdit(parent);
    case Kind::Separator: {
      auto* line = new QFrame(parent);
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      return line;
    }
    case Kind::Push: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(false);
      return button;
    }
    case Kind::Bevel: return new InsertMenuButton(caption, parent);
    case Kind::Popup:
    case Kind::Combo: {
      auto* box = new QComboBox(parent);
      box->setEditable(kind == Kind::Combo);
      if (!caption.isEmpty()) box->addItems(caption.split(QLatin1Char('\n')));
      box->setCurrentIndex(-1);
      if (box->isEditable()) {
        box->setCompleter(nullptr);
        // Return presses OK; what was typed stays the box's text and never becomes a row.
        box->setInsertPolicy(QComboBox::NoInsert);
      }
      return box;
    }
    case Kind::Swatch: return new RectangleControl(parent);
    case Kind::Canvas: return new CautionIconCanvas(parent);
  }
  return nullptr;
}

// The anchors of a container's controls, made with its present size as the design size.
ControlLocks* LocksOf(QWidget* container) {
  // Kept on the container itself: the helper is no QObject type that a search by class could find.
  auto* locks = static_cast<ControlLocks*>(container->property("ControlLocks").value<QObject*>());
  if (!locks) {
    locks = new ControlLocks(container, container->size());
    container->setProperty("ControlLocks", QVariant::fromValue<QObject*>(locks));
  }
  return locks;
}

}  // namespace

QWidget* Build(winPrefs* window, const ControlSpec& spec) {
  const QString caption = QString::fromUtf8(spec.caption);
  static QPointer<QWidget> previous;
  QWidget* parent = window->Content();
  if (spec.flags & kInsidePrevious)
    parent = previous;
  else if (spec.page != kWindow)
    parent = window->PrefsTab()->Page(spec.page);
  QWidget* control = Make(spec.kind, caption, parent);
  previous = control;
  control->setObjectName(spec.name.Text());
  if (spec.kind != Kind::Swatch && spec.kind != Kind::Canvas && spec.kind != Kind::Separator) {
    QFont font = (spec.flags & kSystemFont) ? QApplication::font() : control->font();
    if (!(spec.flags & kSystemFont)) {
      font.setFamily(platform::DefaultFont());
      font.setPixelSize(12);
    }
    control->setFont(font);
  }
  // The window keeps its size, so every control keeps its place from the left and top edges.
  const QRect place(spec.left, spec.top, spec.width, spec.height);
  LocksOf(parent)->Add(control, ControlLocks::MapFromWindow(window->Content(), parent, place),
                       Qt::LeftEdge | Qt::TopEdge);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    const bool caption = spec.kind == Kind::Label;
    label->setWordWrap(spec.flags & kMultiline);
    label->setAlignment(
        caption ? Qt::AlignRight | Qt::AlignVCenter
                : (spec.flags & kMultiline ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    // Disabled labels keep the style's dimmed colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
      palette.setColor(group, QPalette::WindowText, (spec.flags & kRed) ? QColor(255, 0, 0) : QColor(Qt::black));
    label->setPalette(palette);
  }
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    // No length limit: the line edit's own limit would cut a long template or rule set on loading.
    field->setMaxLength(std::numeric_limits<int>::max());
    if (spec.flags & kPassword) field->setEchoMode(QLineEdit::Password);
    if (spec.kind == Kind::Field || spec.kind == Kind::PlainField) field->setText(caption);
  }
  if (spec.flags & kDisabled) control->setEnabled(false);
  if (spec.flags & kHidden) control->setVisible(false);
  window->RecordFocusPlace(control, spec.tabIndex);
  return control;
}

}  // namespace prefslayout
