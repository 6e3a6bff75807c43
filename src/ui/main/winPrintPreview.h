#pragma once

// The print preview: the pages of the print layout, one at a time, fitted to the window or at their
// actual size. A new window for every preview; it deletes itself when closed and prints nothing.

#include <QImage>
#include <QList>
#include <QWidget>

#include "ui/menus/MenuHandler.h"

class QCheckBox;
class QLabel;
class QPushButton;

class winPrintPreview : public QWidget, public MenuHandler {
  Q_OBJECT
 public:
  // Each page's logical size (device-independent) is the page's printable size in points.
  explicit winPrintPreview(const QList<QImage>& pages, QWidget* parent = nullptr);

  static QString kActualSize();
  static QString kNextPage();
  static QString kPreviousPage();
  static QString kPreviewWindowTitle();
  static QString kSizeScale();

  // The scale label's number: one digit after the point, cut off, never rounded.
  static QString ScaleText(double percent);

  // The File menu's Close: closes this window only.
  bool _FileClose_Action();
  bool HandlesMenuItem(const QString& itemName) const override { return itemName == MenuNameText(MenuName::FileClose); }
  bool RunMenuItem(const QString& itemName, qint64) override {
    return HandlesMenuItem(itemName) && _FileClose_Action();
  }

  qint64 CurrentPage() const { return currentPage_; }
  QPushButton* GoNextPage() const { return goNextPage_; }
  QPushButton* GoPrevPage() const { return goPrevPage_; }
  QCheckBox* ActualSize() const { return actualSize_; }
  QLabel* SizeScale() const { return sizeScale_; }
  QWidget* PreviewCanvas() const { return previewCanvas_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class PreviewCanvasWidget;
  void SwitchPage(qint64 step);
  void GoNextPage_Action();
  void GoPrevPage_Action();
  void ActualSize_Action();
  void PreviewCanvas_Paint(QPainter& g, double width, double height, double scale);

  qint64 currentPage_ = 0;
  QList<QImage> previewData_;
  QWidget* previewCanvas_ = nullptr;
  QPushButton* goNextPage_ = nullptr;
  QPushButton* goPrevPage_ = nullptr;
  QCheckBox* actualSize_ = nullptr;
  QLabel* sizeScale_ = nullptr;
};
