#include "platform/DeferredStyleIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace platform {

namespace {

// Asks the base style for the picture the first time the icon is drawn or measured.
class DeferredIconEngine : public QIconEngine {
 public:
  DeferredIconEngine(const QStyle* base, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
      : base_(const_cast<QStyle*>(base)), which_(which), direction_(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  // Known without reading the picture: the base styles always have one for these buttons.
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new DeferredIconEngine(*this); }
  QString key() const override { return QStringLiteral("DeferredIconEngine"); }

 private:
  const QIcon& Icon() {
    if (!icon_) {
      QStyleOption option;
      option.direction = direction_;
      icon_ = base_ ? base_->standardIcon(which_, &option) : QIcon();
    }
    return *icon_;
  }

  QPointer<QStyle> base_;
  QStyle::StandardPixmap which_;
  Qt::LayoutDirection direction_;
  std::optional<QIcon> icon_;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
    return QProxyStyle::standardIcon(which, option, widget);
  const Qt::LayoutDirection direction =
      option ? option->direction : (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection());
  return QIcon(new DeferredIconEngine(baseStyle(), which, direction));
}

void InstallDeferredIconStyle() {
  // The application's own style goes underneath (the proxy takes it over, so setStyle keeps it): a
  // second instance of it would be built and polished for nothing.
  QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
}

}  // namespace platform
