#pragma once

// Platform helpers: calls to other programs over the session bus, showing a file in the file manager,
// placing windows only where they can be seen, writing text files, flushing the DNS cache.
// A file item is a native absolute path; an empty text means none.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/BusEvent.h"
#include "platform/ScreenSet.h"

class QWidget;

namespace modIO {

// --- other programs ---

// Sends the call; with checkTarget, first makes sure that its target runs (starting it when the bus can).
bool ConditionalSend(platform::BusEvent& event, bool checkTarget);
// The bus name the call is addressed to, or "".
QString GetBundleID(const platform::BusEvent& event);
// Whether a program owns the bus name (letter case ignored); with launch, asks the bus to start one
// that does not run and answers whether the start was requested.
bool ProcessExists(const QString& busName, bool launch);
// Shows the file in the file manager, else opens its folder.
bool Reveal(const QString& file);
// Hands a web page to the desktop's browser; when the desktop cannot open it, says so in a box that
// gives the address, so the user can open it by hand. False when it could not be handed over at all;
// a desktop opener that fails later shows the same box then (InstallPageOpener).
bool OpenWebPage(const QString& address);
// Makes the program the opener of http and https pages for every door (QDesktopServices included),
// so that a page the desktop did not open is explained whichever door asked for it.
void InstallPageOpener();

// --- windows ---

// Point in rectangle, both edges inclusive.
bool InRange(qint64 x, qint64 y, qint64 left, qint64 top, qint64 width, qint64 height);
// The first screen whose full rectangle holds the point.
std::optional<platform::ScreenRects> ScreenOf(qint64 x, qint64 y);
// Moves the window only when the point lies in the usable area of its screen.
bool SetWindowLocation(QWidget* window, qint64 left, qint64 top);
// Resizes within the window's minimum and maximum size.
void SetWindowSize(QWidget* window, qint64 width, qint64 height);
// Size first, no larger than the usable area of the screen the window opens on, then the location; the
// location's result.
bool SetWindowProperties(QWidget* window, qint64 left, qint64 top, qint64 width, qint64 height);
// Lets the window be moved by dragging any background point, or stops it.
void MakeWindowDraggableByBackground(QWidget* window, bool movable);
// Window tabbing is not something Linux desktops impose; nothing to switch off.
void DisableAutomaticTabbing();

// --- files ---

// The item for a stored native absolute path; none for anything else.
QString GetFolderItemByPath(const QString& path);
// Walks the names below the base; none as soon as a step is missing. No names: the base itself.
QString GetChildrenOrNone(const QString& base, const QStringList& names = QStringList());
// Writes the text as the whole file, every line end as modStr::NL, in the encoding (ICU name; nullptr
// is UTF-8), without a byte-order mark. The old file is replaced only by a complete new one. No item or
// a file that cannot be created: an error box and false. A failed write throws IOException.
bool WriteFile(const QString& text, const QString& file, const char* encoding);

// --- network ---

// Asks the system resolver to drop its cache; only logs what happened.
void FlushDNSCache();

}  // namespace modIO
