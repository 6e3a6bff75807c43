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
  // Every box that comes is taken and closed, so that none waits for nobody; the first is saved as `file`,
  // each later one with its number before the suffix.
  QObject::connect(&look_, &QTimer::timeout, [this, path, file] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == last_) return;
    last_ = box;
    const QChar joiner(0x2060);
    QString text = QString(box->text()).remove(joiner);
    if (!box->informativeText().isEmpty()) text += u'\n' + QString(box->informativeText()).remove(joiner);
    text_ += (text_.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
    QString name = file;
    if (++boxes_ > 1) name.insert(name.lastIndexOf(u'.'), u'-' + QString::number(boxes_));
    EXPECT_TRUE(box->grab().save(path + u'/' + name));
    box->accept();
  });
  look_.start();
}

BoxPicture::~BoxPicture() {
  modMsg::SetPresenter(previous_);
}

}  // namespace testsupport
