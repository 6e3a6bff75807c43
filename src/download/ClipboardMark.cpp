#include "download/ClipboardMark.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <utility>

#include "util/WebAddress.h"

namespace {

// The longest clipboard text, in UTF-8 bytes, that is looked at.
constexpr qint64 kMaxClipboardBytes = 4095;

// The clipboard's text as the watcher takes it: empty when there is none or it is too long.
QString ClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data || !data->hasText()) return QString();
  QString text = data->text();
  if (text.toUtf8().size() > kMaxClipboardBytes) text.clear();
  return text;
}

}  // namespace

ClipboardMark* ClipboardMark::current_ = nullptr;
bool ClipboardMark::atOpen_ = false;

ClipboardMark::ClipboardMark() {
  current_ = this;
}

ClipboardMark::~ClipboardMark() {
  if (current_ == this) current_ = nullptr;
}

void ClipboardMark::CallerPage() {
  if (!current_) {
    atOpen_ = true;
    return;
  }
  if (!current_->firstLook_) return;
  const QString text = ClipboardText();
  if (WebAddress::IsWeb(text)) current_->last_ = text;
}

void ClipboardMark::Opened() {
  if (std::exchange(atOpen_, false)) CallerPage();
}

QString ClipboardMark::Look() {
  firstLook_ = false;
  const QString text = ClipboardText();
  if (text.isEmpty() || text.compare(last_, Qt::CaseInsensitive) == 0 || !WebAddress::IsWeb(text)) return QString();
  last_ = text;
  return text;
}
