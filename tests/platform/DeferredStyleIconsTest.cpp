#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <QToolButton>

#include "platform/DeferredStyleIcons.h"
#include "support/QtGTest.h"

namespace {

QImage Picture(const QIcon& icon) {
  return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// The style keeps the application's own style underneath, and the bars' overflow buttons show the same
// picture as before once one is drawn; other pictures come straight from the base style.
TEST(DeferredIconStyle, KeepsTheChosenStyleAndDrawsTheSamePictures) {
  const QString chosen = QApplication::style()->name();
  std::unique_ptr<QStyle> reference(QStyleFactory::create(chosen));
  ASSERT_TRUE(reference);

  QStyle* before = QApplication::style();
  platform::InstallDeferredIconStyle();
  auto* style = dynamic_cast<platform::DeferredIconStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->baseStyle(), before);  // the application's own instance, not a second one
  EXPECT_EQ(style->baseStyle()->name(), chosen);

  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    const QIcon deferred = style->standardIcon(which);
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(Picture(deferred), Picture(reference->standardIcon(which))) << which;
  }
  EXPECT_EQ(Picture(style->standardIcon(QStyle::SP_DialogOkButton)),
            Picture(reference->standardIcon(QStyle::SP_DialogOkButton)));

  // A menu bar's overflow button holds the deferred picture.
  QMenuBar bar;
  const auto buttons = bar.findChildren<QToolButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  EXPECT_EQ(Picture(buttons.first()->icon()),
            Picture(reference->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));

  QApplication::setStyle(chosen);
}
