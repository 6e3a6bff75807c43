#include "platform/PageOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

#include "util/DebugLog.h"

namespace platform {

namespace {

QString gProgram;
// What an opener writes is kept only for the log, and only its end.
constexpr qsizetype kOutputKept = 2000;

QString OpenerProgram() {
  if (!gProgram.isEmpty()) return gProgram;
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

}  // namespace

void PageOpener::OverrideProgram(const QString& program) {
  gProgram = program;
}

void PageOpener::Install(std::function<void(const QString&)> failed) {
  static QPointer<PageOpener> opener;
  if (!opener)
    opener = new PageOpener(std::move(failed));
  else
    opener->failed_ = std::move(failed);
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::setUrlHandler(scheme, opener, "Open");
}

PageOpener::PageOpener(std::function<void(const QString&)> failed)
    : QObject(QCoreApplication::instance()), failed_(std::move(failed)) {}

PageOpener::~PageOpener() {
  // Qt asks that a handler be let go of before it goes.
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::unsetUrlHandler(scheme);
}

void PageOpener::Open(const QUrl& url) {
  const QString address = url.toString(QUrl::FullyEncoded);
  const QString program = OpenerProgram();
  if (program.isEmpty()) {
    // After the call, as a failure of the opener comes.
    QTimer::singleShot(0, this, [this, address] { Failed(address, QStringLiteral("no xdg-open")); });
    return;
  }
  // The opener may run as long as the browser it starts: nothing waits for it, and its end is heard
  // whenever it comes. Its lines go to the log, not to the terminal.
  auto* child = new QProcess(this);
  child->setProcessChannelMode(QProcess::MergedChannels);
  child->setStandardInputFile(QProcess::nullDevice());
  connect(child, &QProcess::readyRead, child, [child] {
    const QByteArray kept = child->property("output").toByteArray() + child->readAll();
    child->setProperty("output", kept.right(kOutputKept));
  });
  connect(child, &QProcess::finished, this, [this, child, address](int code, QProcess::ExitStatus status) {
    child->deleteLater();
    if (status == QProcess::NormalExit && code == 0) return;
    Failed(address, QStringLiteral("the opener ended with ") +
                        (status == QProcess::NormalExit ? QString::number(code) : QStringLiteral("a crash")) +
                        QStringLiteral(": ") + QString::fromUtf8(child->property("output").toByteArray()).simplified());
  });
  connect(child, &QProcess::errorOccurred, this, [this, child, address](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    child->deleteLater();
    Failed(address, QStringLiteral("the opener could not be started"));
  });
  child->start(program, {address});
}

void PageOpener::Failed(const QString& address, const QString& why) {
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("OpenWebPage: the desktop did not open a page (") + why + QStringLiteral(")"));
  if (failed_) failed_(address);
}

}  // namespace platform
