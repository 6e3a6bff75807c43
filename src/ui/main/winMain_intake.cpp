// Lyrics-page addresses taken from the clipboard and from text dropped on the window. Both take only
// addresses that begin with http:// or https:// and, unless the preferences allow other sites, only
// those of a known lyrics site; anything else is dropped without a word.

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "prefs/modPrefs.h"
#include "sites/modQV.h"
#include "ui/main/winMain.h"
#include "util/WebAddress.h"
#include "util/modStr.h"

namespace {

// The longest clipboard text, in UTF-8 bytes, that is looked at.
constexpr qint64 kMaxClipboardBytes = 4095;
// The drop action that is ignored: a drag whose source offers no action at all.
constexpr qint64 kIgnoredDropAction = -2;

bool SiteAccepted(const QString& address) {
  QString siteId;
  QString siteName;
  modQV::GetSiteByPageURL(address, siteId, siteName);
  return siteId.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0 || modPrefs::other_acceptUnknownSite;
}

qint64 DropActionCode(Qt::DropAction action) {
  return action == Qt::IgnoreAction ? kIgnoredDropAction : qint64(action);
}

// The clipboard's text as the watcher takes it: empty when there is none or it is too long.
QString ClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data || !data->hasText()) return QString();
  QString text = data->text();
  if (text.toUtf8().size() > kMaxClipboardBytes) text.clear();
  return text;
}

}  // namespace

void winMain::ClipboardWatcher_Action() {
  clipboardFirstLook_ = false;
  const QString text = ClipboardText();
  if (text.isEmpty()) return;
  if (text.compare(LastClipboardContents, Qt::CaseInsensitive) == 0) return;
  if (!WebAddress::IsWeb(text)) return;
  LastClipboardContents = text;
  const QString address = modStr::RemoveTabReturn(text);
  if (SiteAccepted(address)) AddQueue(address);
}

void winMain::MarkClipboardSeen() {
  winMain* main = existing();
  if (!main) {
    clipboardSeenAtOpen_ = true;
    return;
  }
  if (!main->clipboardFirstLook_) return;
  const QString text = ClipboardText();
  if (WebAddress::IsWeb(text)) main->LastClipboardContents = text;
}

void winMain::ExternalWatcher_Action() {
  ExternalWatcher()->stop();
}

void winMain::Event_DropObject(const QMimeData* item, qint64 action) {
  if (action == kIgnoredDropAction) return;
  if (!modPrefs::other_dragDropDownloadEnabled) return;
  if (!item || !item->hasText()) return;
  const QString address = modStr::RemoveTabReturn(item->text());
  if (!WebAddress::IsWeb(address)) return;
  if (SiteAccepted(address)) AddQueue(address);
}

void winMain::dragEnterEvent(QDragEnterEvent* e) {
  // Plain text only; the preference is asked when the text is dropped.
  if (e->mimeData()->hasText()) e->acceptProposedAction();
}

void winMain::dropEvent(QDropEvent* e) {
  Event_DropObject(e->mimeData(), DropActionCode(e->proposedAction()));
  e->acceptProposedAction();
}
