#pragma once

// What the agreement, tutorial, About and help windows share: the fonts and plain labels of their
// controls, the restricted menu bar they carry while the start-up is not complete, and the opening of
// a credited or linked web page.

#include <QRect>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QMenuBar;
class QSize;
class QWidget;

namespace WelcomeKit {

// Gives a control the program's default font at a pixel size.
void SetFont(QWidget* control, int pixelSize, bool bold = false, const QString& family = QString());
// A plain-text label, not selectable and taking no focus, placed at `geometry` in its parent.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int pixelSize = 12,
                 bool bold = false);

// Lays `window` out as one content area of a fixed size, without margins, and returns that area.
QWidget* NewContent(QWidget* window, const QSize& size);
// A modal dialog with a title bar that has no close, minimise or zoom button, deleted once closed.
void SetUpModal(QDialog* window, const QString& name, const QString& title);
// Gives a start-up dialog the restricted menu bar, fixes its size and centres it on the main screen.
void OpenCentred(QDialog* window);
// Moves a window of its final size to the centre of `over`, or of the main screen without one, kept
// inside that screen's free area.
void MoveCentred(QWidget* window, const QWidget* over);

// Builds the restricted menu bar (File > Quit, the Edit items, Help > About) for a window.
extern std::function<QMenuBar*(QWidget* window)> KioskMenuFactory;

// Hands an address to the desktop when it is http, https or mailto; any other is dropped and logged
// under `who`. True when it was handed on.
bool OpenOutside(const QString& address, const QString& who);

}  // namespace WelcomeKit
