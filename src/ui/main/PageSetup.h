#pragma once

// A printer page setup: paper, orientation and the printer's own margins, with the printable area
// they leave. Its setup text is the program's own small "key=value" format, which the preferences
// store as it is; a text that cannot be read gives a page setup with no printable area.

#include <QByteArray>
#include <QPageLayout>

class PageSetup {
 public:
  // The desktop's defaults (the default printer's, else the locale's paper).
  PageSetup();
  explicit PageSetup(const QPageLayout& layout) : Layout(layout) {}

  QPageLayout Layout;

  QByteArray SetupString() const;
  // Replaces the layout with the one the text describes; an unreadable text leaves an invalid layout.
  void SetSetupString(const QByteArray& text);

  // The printable area in points.
  double PrintableWidth() const;
  double PrintableHeight() const;
  // Both sides between 1 and 32766 points.
  bool Usable() const;
};
