#include "support/BoxPicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace testsupport {

BoxPicture::BoxPicture(const QString& folder, const QString& file) : previous_(modMsg::SetPresenter(&real_)) {
  const QString path =
      qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output")) + u'/' + folder;
  QDir().mkpath(path);
  look_.setInterval(20);
  QObject::connect(&look_, &QTimer::timeout, [this, path, file] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    look_.stop();
    const QChar joiner(0x2060);
    text_ = QString(box->text()).remove(joiner);
    if (!box->informativeText().isEmpty()) text_ += u'\n' + QString(box->informativeText()).remove(joiner);
    EXPECT_TRUE(box->grab().save(path + u'/' + file));
    box->accept();
  });
  look_.start();
}

BoxPicture::~BoxPicture() {
  modMsg::SetPresenter(previous_);
}

}  // namespace testsupport
