#include "ui/menus/mainToolbarTemplate.h"

#include <QEvent>

#include "resources/ToolbarPictures.h"
#include "ui/menus/modToolbar.h"

mainToolbarTemplate::mainToolbarTemplate(QWidget* parent) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  // The preferences decide whether the toolbar shows; the desktop's own toggle would bypass them.
  toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setIconSize(QSize(kIconSize, kIconSize));
  // No fixed height: the bar takes the height its buttons need for the icon and the whole caption in
  // the desktop's font, whatever the caption's language.

  Search = AddButton(QStringLiteral("Search"), modToolbar::kToolbarSearch(), ToolbarSearchWin());
  Separator1 = AddSeparator(QStringLiteral("Separator1"));
  Save = AddButton(QStringLiteral("Save"), modToolbar::kToolbarSave(), ToolbarSaveWin());
  Print = AddButton(QStringLiteral("Print"), modToolbar::kToolbarPrint(), ToolbarPrintWin());
  Separator2 = AddSeparator(QStringLiteral("Separator2"));
  iTunes = AddButton(QStringLiteral("iTunes"), modToolbar::kToolbarApply(), ToolbarApplyWin());
  Separator3 = AddSeparator(QStringLiteral("Separator3"));
  Stop = AddButton(QStringLiteral("Stop"), modToolbar::kToolbarStop(), ToolbarStopWin());

  connect(this, &QToolBar::actionTriggered, this, [this](QAction* item) {
    if (!item->isSeparator()) Q_EMIT Action(item);
  });
}

QAction* mainToolbarTemplate::AddButton(const QString& name, const QString& caption, const QIcon& icon) {
  auto* item = new QAction(icon, caption, this);
  item->setObjectName(name);
  item->setEnabled(true);
  item->setToolTip(QString());
  addAction(item);
  // An empty help text means no tip; Qt would show the caption in its place.
  widgetForAction(item)->installEventFilter(this);
  return item;
}

bool mainToolbarTemplate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) return true;
  return QToolBar::eventFilter(watched, event);
}

QAction* mainToolbarTemplate::AddSeparator(const QString& name) {
  QAction* item = addSeparator();
  item->setObjectName(name);
  item->setEnabled(true);
  return item;
}

QAction* mainToolbarTemplate::Item(qint64 position) const {
  const QList<QAction*> items = actions();
  if (position < 0 || position >= items.size()) return nullptr;
  return items.at(position);
}

qint64 mainToolbarTemplate::Count() const {
  return actions().size();
}

QWidget* mainToolbarTemplate::ButtonOf(const QAction* item) const {
  return widgetForAction(const_cast<QAction*>(item));
}
