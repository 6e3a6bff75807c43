#pragma once

#include <QProxyStyle>

namespace platform {

// The application's style, with the pictures of the bars' overflow buttons read only when one is drawn.
// Every menu bar and toolbar makes such a button and asks the style for its picture at once; reading it
// has Qt try each image plug-in on the file, which loads them all, though the button shows only when a
// window is too narrow for its bar.
class DeferredIconStyle : public QProxyStyle {
 public:
  explicit DeferredIconStyle(QStyle* base);
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts DeferredIconStyle over the style the application has chosen (its default, -style or
// QT_STYLE_OVERRIDE); before the first widget is made.
void InstallDeferredIconStyle();

}  // namespace platform
