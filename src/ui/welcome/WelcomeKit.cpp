/*
 * Builds and places fixed-size windows and passes their outgoing links to the system. For a
 * dialog, SetUpModal and NewContent come first, since OpenCentred works on the layout NewContent
 * creates. Nothing here shows the window; that is left to the caller.
 */
#include "ui/welcome/WelcomeKit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/DefaultFonts.h"
#include "ui/menus/QVMenu.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modIO.h"

namespace WelcomeKit {

void SetFont(QWidget* control, int pixelSize, bool bold, const QString& family) {
  QFont font(family.isEmpty() ? platform::DefaultFont() : family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  control->setFont(font);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int pixelSize,
                 bool bold) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Keeps text that looks like markup from being rendered as rich text, which the label's default
  // format would do.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(geometry);
  SetFont(label, pixelSize, bold);
  return label;
}

QWidget* NewContent(QWidget* window, const QSize& size) {
  auto* frame = new QVBoxLayout(window);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  auto* content = new QWidget(window);
  content->setObjectName(QStringLiteral("Content"));
  content->setFixedSize(size);
  frame->addWidget(content);
  return content;
}

void SetUpModal(QDialog* window, const QString& name, const QString& title) {
  window->setObjectName(name);
  // A closed dialog deletes itself, so a pointer to it must not be used afterwards.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The flags give a title bar without a close button, so the dialog needs its own way to close.
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window->setWindowTitle(title);
  window->setModal(true);
  window->setVisible(false);
}

void OpenCentred(QDialog* window) {
  // As part of the layout, the menu bar adds its height above the content instead of covering it.
  if (auto* frame = qobject_cast<QVBoxLayout*>(window->layout())) frame->setMenuBar(KioskMenuFactory(window));
  window->layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Brings the window to its final size now, because MoveCentred reads size().
  window->adjustSize();
  MoveCentred(window, nullptr);
}

void MoveCentred(QWidget* window, const QWidget* over) {
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  QRect box(QPoint(), window->size());
  box.moveCenter(over ? over->frameGeometry().center() : free.center());
  // A window near an edge does not push the new one off the screen.
  box.moveLeft(qMax(free.left(), qMin(box.left(), free.right() + 1 - box.width())));
  // bottom() is the last row inside the screen, hence the + 1. With rows 0 to 1079, a 700 high
  // window at 500 moves up to 380; one 1200 high would get -120, and the outer qMax puts it at 0,
  // so its top stays visible.
  box.moveTop(qMax(free.top(), qMin(box.top(), free.bottom() + 1 - box.height())));
  // Placed by its inside: the frame, not known before the window shows, spreads evenly around it.
  window->setGeometry(box);
}

std::function<QMenuBar*(QWidget*)> KioskMenuFactory = [](QWidget* window) {
  return QVKioskMenu::instance()->NewBar(window);
};

// True means the address was handed on, not that a page opened. A refusal logs the caller's name
// and the scheme, not the full address.
bool OpenOutside(const QString& address, const QString& who) {
  const QUrl url(address);
  if (WebAddress::IsWeb(url) ||
      (url.isValid() && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)) {
    modIO::OpenWebPage(address);
    return true;
  }
  DebugLog::Event(QStringLiteral("Error"), who + QStringLiteral(": address not opened: ") + url.scheme() +
                                               QStringLiteral(" links are not followed"));
  return false;
}

}  // namespace WelcomeKit
