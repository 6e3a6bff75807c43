#include "ui/welcome/WelcomeKit.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "app/App.h"
#include "util/WebAddress.h"

namespace WelcomeKit {

void SetFont(QWidget* control, int pixelSize, bool bold, const QString& family) {
  QFont font(family.isEmpty() ? App::DefaultFont() : family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  control->setFont(font);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int pixelSize,
                 bool bold) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(geometry);
  SetFont(label, pixelSize, bold);
  return label;
}

namespace {

// The Edit items act on the control that has the keyboard focus, when it offers them.
void AddEditItem(QMenu* menu, const char* name, const QString& text, const QKeySequence& keys, const char* slot) {
  QAction* item = menu->addAction(text);
  item->setObjectName(QString::fromLatin1(name));
  item->setShortcut(keys);
  QObject::connect(item, &QAction::triggered, [slot] {
    if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
  });
}

}  // namespace

QMenuBar* BuiltInKioskMenu(QWidget* window) {
  auto* bar = new QMenuBar(window);
  bar->setObjectName(QStringLiteral("QVKioskMenu"));
  bar->setNativeMenuBar(false);
  QMenu* file = bar->addMenu(QCoreApplication::translate("modMenu", "&File"));
  QAction* quit = file->addAction(QCoreApplication::translate("modMenu", "&Quit"));
  quit->setObjectName(QStringLiteral("FileQuit"));
  quit->setShortcut(QKeySequence::Quit);
  QObject::connect(quit, &QAction::triggered, [] { App::Quit(); });

  QMenu* edit = bar->addMenu(QCoreApplication::translate("modMenu", "&Edit"));
  AddEditItem(edit, "EditUndo", QCoreApplication::translate("modMenu", "&Undo"), QKeySequence::Undo, "undo");
  edit->addSeparator();
  AddEditItem(edit, "EditCut", QCoreApplication::translate("modMenu", "Cu&t"), QKeySequence::Cut, "cut");
  AddEditItem(edit, "EditCopy", QCoreApplication::translate("modMenu", "&Copy"), QKeySequence::Copy, "copy");
  AddEditItem(edit, "EditPaste", QCoreApplication::translate("modMenu", "&Paste"), QKeySequence::Paste, "paste");
  AddEditItem(edit, "EditClear", QCoreApplication::translate("modMenu", "C&lear"), QKeySequence(), "clear");
  edit->addSeparator();
  AddEditItem(edit, "EditSelectAll", QCoreApplication::translate("modMenu", "Select &All"), QKeySequence::SelectAll,
              "selectAll");

  QMenu* help = bar->addMenu(QCoreApplication::translate("modMenu", "&Help"));
  QAction* about = help->addAction(QCoreApplication::translate("modMenu", "&About Quavero..."));
  about->setObjectName(QStringLiteral("HelpAboutQuavero"));
  QObject::connect(about, &QAction::triggered, [] { App::MenuCommand(QStringLiteral("HelpAboutQuavero")); });
  return bar;
}

std::function<QMenuBar*(QWidget*)> KioskMenuFactory = &BuiltInKioskMenu;

bool OpenOutside(const QString& address, const QString& who) {
  const QUrl url(address);
  if (WebAddress::IsWeb(url) ||
      (url.isValid() && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)) {
    QDesktopServices::openUrl(url);
    return true;
  }
  App::DebugEvent(QStringLiteral("Error"), who + QStringLiteral(": address not opened: ") + url.scheme() +
                                               QStringLiteral(" links are not followed"));
  return false;
}

}  // namespace WelcomeKit
