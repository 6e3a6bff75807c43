/*
 * Shows finished page images one at a time, with buttons to turn pages and a box that switches
 * between fitting the page and its actual size. The constructor builds and places the controls
 * before it takes the pages, and SwitchPage then keeps page number, buttons and title in step.
 * Page and size changes only request a repaint: the canvas widget calls back into the window's
 * PreviewCanvas_Paint, which reads the current page and the box and also updates the scale label.
 */
#include "ui/main/winPrintPreview.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <cmath>

#include "platform/DefaultFonts.h"
#include "ui/menus/QVMenu.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

// The fixed positions in resizeEvent are measured for this size. It is also the minimum, so the
// offset computed there doesn't go below zero.
constexpr int kDesignWidth = 400;
constexpr int kDesignHeight = 420;
// Both the backdrop and the frame, so the frame stands out only where a page reaches the canvas
// edge.
const QColor kGrey(0x92, 0x92, 0x92);

// Sized in pixels because resizeEvent gives the controls fixed pixel rectangles.
QFont ControlFont(int size) {
  QFont font(platform::DefaultFont());
  font.setPixelSize(size);
  return font;
}

}  // namespace

// The page area: it paints through the window, which knows the pages.
class PreviewCanvasWidget : public QWidget {
 public:
  explicit PreviewCanvasWidget(winPrintPreview* owner) : QWidget(owner), owner_(owner) {
    setFocusPolicy(Qt::NoFocus);
    // Qt then doesn't clear the widget before painting, so the paint routine must fill the whole
    // area itself, as its first call does.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The whole canvas is composed off screen at the screen's density and drawn in one step.
    const double scale = devicePixelRatioF();
    // At scale 2 a canvas of 278 by 420 gets a buffer of 556 by 840 pixels. The ratio set on it
    // lets the painting go on in logical coordinates.
    QImage buffer(int(width() * scale), int(height() * scale), QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(scale);
    {
      // The inner block ends this painter before the buffer is drawn to the screen.
      QPainter g(&buffer);
      owner_->PreviewCanvas_Paint(g, width(), height(), scale);
    }
    QPainter(this).drawImage(0, 0, buffer);
  }

 private:
  // Also the Qt parent, which deletes this widget, so the pointer isn't owned here.
  winPrintPreview* owner_;
};

// The captions are functions rather than constants so that each call looks up the translation then
// installed.
QString winPrintPreview::kActualSize() {
  return QCoreApplication::translate("winPrintPreview", "Actual Size");
}
QString winPrintPreview::kNextPage() {
  return QCoreApplication::translate("winPrintPreview", "&Next");
}
QString winPrintPreview::kPreviousPage() {
  return QCoreApplication::translate("winPrintPreview", "&Previous");
}
// %0 is the page shown, counted from 1, and %1 the number of pages.
QString winPrintPreview::kPreviewWindowTitle() {
  return QCoreApplication::translate("winPrintPreview", "Print Preview (Page %0 of %1)");
}
// %0 takes the number from ScaleText; the final percent sign is literal.
QString winPrintPreview::kSizeScale() {
  return QCoreApplication::translate("winPrintPreview", "%0%");
}

// Cuts after one digit: 66.67 becomes 666.7, is floored to 666 and reads 66.6.
QString winPrintPreview::ScaleText(double percent) {
  // The small allowance keeps 50 from reading 49.9 after a division that lands just below it.
  return QString::number(std::floor(percent * 10 + 1e-9) / 10, 'f', 1);
}

winPrintPreview::winPrintPreview(const QList<QImage>& pages, QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kPreviewWindowTitle());
  resize(kDesignWidth, kDesignHeight);
  setMinimumSize(kDesignWidth, kDesignHeight);
  setMaximumSize(32000, 32000);

  previewCanvas_ = new PreviewCanvasWidget(this);
  previewCanvas_->setObjectName(QStringLiteral("PreviewCanvas"));
  goNextPage_ = new QPushButton(kNextPage(), this);
  goNextPage_->setObjectName(QStringLiteral("GoNextPage"));
  goNextPage_->setFont(ControlFont(12));
  goPrevPage_ = new QPushButton(kPreviousPage(), this);
  goPrevPage_->setObjectName(QStringLiteral("GoPrevPage"));
  goPrevPage_->setFont(ControlFont(12));
  actualSize_ = new QCheckBox(kActualSize(), this);
  actualSize_->setObjectName(QStringLiteral("ActualSize"));
  actualSize_->setFont(ControlFont(10));
  sizeScale_ = new QLabel(kSizeScale(), this);
  sizeScale_->setObjectName(QStringLiteral("SizeScale"));
  sizeScale_->setAlignment(Qt::AlignCenter);
  sizeScale_->setFont(ControlFont(10));
  setTabOrder(goNextPage_, goPrevPage_);
  setTabOrder(goPrevPage_, actualSize_);

  connect(goNextPage_, &QPushButton::clicked, this, &winPrintPreview::GoNextPage_Action);
  connect(goPrevPage_, &QPushButton::clicked, this, &winPrintPreview::GoPrevPage_Action);
  connect(actualSize_, &QCheckBox::clicked, this, &winPrintPreview::ActualSize_Action);
  // Places the controls before the window is first shown. The handler doesn't read its argument,
  // so null will do.
  resizeEvent(nullptr);
  QVMenu::AddShortcutsTo(this);
  // Escape closes it, as it closes the program's other secondary windows.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &winPrintPreview::_FileClose_Action);

  // Without pages SwitchPage is not called and the canvas paints only its backdrop and frame.
  if (pages.isEmpty()) {
    modMsg::SimpleError(QStringLiteral("印刷プレビューできません。"), QStringLiteral("表示するデータがありません。"));
    goNextPage_->setEnabled(false);
    goPrevPage_->setEnabled(false);
    return;
  }
  previewData_ = pages;
  // A step of 0 stays on the first page but sets the buttons and the title.
  SwitchPage(0);
}

void winPrintPreview::resizeEvent(QResizeEvent*) {
  // The canvas follows every edge; the controls keep their distance to the top and right edges.
  const int right = width() - kDesignWidth;
  // At a width of 500 the offset is 100: the canvas becomes 378 wide and the buttons start at 394,
  // still ending 16 short of the right edge.
  previewCanvas_->setGeometry(0, 0, 278 + right, height());
  goNextPage_->setGeometry(294 + right, 14, 90, 20);
  goPrevPage_->setGeometry(294 + right, 46, 90, 20);
  actualSize_->setGeometry(298 + right, 78, 86, 23);
  sizeScale_->setGeometry(302 + right, 104, 78, 20);
}

// Needs at least one page. Steps past either end wrap round, so with three pages 2 + 1 gives 0,
// but the buttons are disabled at the ends and their clicks don't get that far. A single page
// disables both.
void winPrintPreview::SwitchPage(qint64 step) {
  const qint64 last = previewData_.size() - 1;
  currentPage_ += step;
  if (currentPage_ < 0)
    currentPage_ = last;
  else if (currentPage_ > last)
    currentPage_ = 0;
  previewCanvas_->update();
  goNextPage_->setEnabled(currentPage_ != last);
  goPrevPage_->setEnabled(currentPage_ != 0);
  setWindowTitle(modStr::Params(kPreviewWindowTitle(), currentPage_ + 1, qint64(previewData_.size())));
}

void winPrintPreview::GoNextPage_Action() {
  SwitchPage(1);
}

void winPrintPreview::GoPrevPage_Action() {
  SwitchPage(-1);
}

void winPrintPreview::ActualSize_Action() {
  previewCanvas_->update();
}

bool winPrintPreview::_FileClose_Action() {
  // Deletion on close is deferred to the event loop, so the function can still return true to the
  // menu.
  close();
  return true;
}

void winPrintPreview::PreviewCanvas_Paint(QPainter& g, double cw, double ch, double) {
  g.fillRect(QRectF(0, 0, cw, ch), kGrey);
  if (currentPage_ >= 0 && currentPage_ < previewData_.size()) {
    const QImage& page = previewData_.at(currentPage_);
    const QSizeF size = page.deviceIndependentSize();
    const double pw = size.width();
    const double ph = size.height();
    QRectF target;
    if (actualSize_->isChecked()) {
      // Centres a page that leaves more than 10 units spare, otherwise starts it at 5 and lets the
      // canvas cut off the rest. A page 200 wide on a canvas of 278 starts at 39.
      const double x = cw > pw + 10 ? std::trunc((cw - pw) * 0.5) : 5;
      const double y = ch > ph + 10 ? std::trunc((ch - ph) * 0.5) : 5;
      target = QRectF(x, y, pw, ph);
      sizeScale_->setVisible(false);
    } else {
      // The tighter direction decides. A page of 556 by 800 on 278 by 420 gives 2 and about 1.9,
      // so the ratio is 2, the label reads 50.0% and the page is drawn 268 by 390, the 10 taken
      // off leaving 5 on each side.
      const double ratio = std::max(pw / cw, ph / ch);
      sizeScale_->setText(modStr::Params(kSizeScale(), ScaleText(1 / ratio * 100)));
      sizeScale_->setVisible(true);
      target = QRectF(5, 5, std::trunc(pw / ratio - 10), std::trunc(ph / ratio - 10));
    }
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source is in the image's own pixels and the target in logical units, so a page rendered
    // at a higher density is scaled down to fit.
    g.drawImage(target, page, QRectF(page.rect()));
  }
  g.setPen(kGrey);
  g.setBrush(Qt::NoBrush);
  // Drawn last, over the page; one less each way keeps the right and bottom lines inside the
  // canvas.
  g.drawRect(QRectF(0, 0, cw - 1, ch - 1));
}
