/*
 * Turns a page layout into a short text and back, and measures the area left for printing. The
 * text is a fixed first line followed by key=value lines, with lengths in points. Reading starts
 * by clearing Layout and fills it only at the end, so a rejected text leaves it invalid; the
 * printable sizes are then 0 and Usable is false.
 */
#include "ui/main/PageSetup.h"

#include <QPageSize>
#include <QPrinter>

namespace {

const QByteArray kHeader = "quavero-page-setup 1";

bool ParseNumbers(const QByteArray& text, qsizetype count, QList<double>& out) {
  const QList<QByteArray> parts = text.split(',');
  if (parts.size() != count) return false;
  out.clear();
  for (const QByteArray& part : parts) {
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok);
    if (!ok || value < 0 || value > 1e6) return false;
    out.append(value);
  }
  return true;
}

}  // namespace

PageSetup::PageSetup() {
  QPrinter printer;
  Layout = printer.pageLayout();
  Layout.setUnits(QPageLayout::Point);
}

QByteArray PageSetup::SetupString() const {
  // Works on a copy, since setUnits converts the layout it is called on.
  QPageLayout layout = Layout;
  layout.setUnits(QPageLayout::Point);
  // The page size ignores orientation: A4 gives 595,842 in landscape too, which is why orientation
  // has its own line.
  const QSizeF paper = layout.pageSize().size(QPageSize::Point);
  const QMarginsF margins = layout.margins();
  QByteArray text = kHeader + '\n';
  text += "size=" + QByteArray::number(paper.width()) + ',' + QByteArray::number(paper.height()) + '\n';
  text +=
      QByteArray("orientation=") + (layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait") + '\n';
  text += "margins=" + QByteArray::number(margins.left()) + ',' + QByteArray::number(margins.top()) + ',' +
          QByteArray::number(margins.right()) + ',' + QByteArray::number(margins.bottom()) + '\n';
  return text;
}

void PageSetup::SetSetupString(const QByteArray& text) {
  Layout = QPageLayout();
  const QList<QByteArray> lines = text.split('\n');
  if (lines.isEmpty() || lines.first().trimmed() != kHeader) return;
  QList<double> size;
  QList<double> margins;
  bool landscape = false;
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype equals = line.indexOf('=');
    // Lines without an equals sign are skipped, as are unknown keys.
    if (equals < 0) continue;
    const QByteArray key = line.left(equals).trimmed();
    const QByteArray value = line.mid(equals + 1).trimmed();
    if (key == "size" && !ParseNumbers(value, 2, size)) return;
    if (key == "margins" && !ParseNumbers(value, 4, margins)) return;
    if (key == "orientation") landscape = value == "landscape";
  }
  // Size and margins are required; without an orientation line the page is portrait.
  if (size.size() != 2 || margins.size() != 4) return;
  // The paper is named by its size: the same size always finds the same standard paper.
  const QPageSize paper(QSizeF(size[0], size[1]), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  if (!paper.isValid()) return;
  Layout = QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margins[0], margins[1], margins[2], margins[3]), QPageLayout::Point);
  // In this mode paintRect takes the margins off the page, which the printable sizes rely on.
  Layout.setMode(QPageLayout::StandardMode);
}

double PageSetup::PrintableWidth() const {
  if (!Layout.isValid()) return 0;
  // The paint area follows the orientation: A4 with margins of 36 is 595 - 72 = 523 points wide in
  // portrait, 842 - 72 = 770 in landscape.
  return Layout.paintRect(QPageLayout::Point).width();
}

double PageSetup::PrintableHeight() const {
  if (!Layout.isValid()) return 0;
  return Layout.paintRect(QPageLayout::Point).height();
}

bool PageSetup::Usable() const {
  const double w = PrintableWidth();
  const double h = PrintableHeight();
  return w >= 1 && w <= 32766 && h >= 1 && h <= 32766;
}
