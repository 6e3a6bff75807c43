// Lyrics-page addresses taken from the clipboard and from text dropped on the window. Both take only
// addresses that begin with http:// or https:// and, unless the preferences allow other sites, only
// those of a known lyrics site; anything else is dropped without a word.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "prefs/modPrefs.h"
#include "sites/modQV.h"
#include "ui/main/winMain.h"
#include "util/WebAddress.h"
#include "util/modStr.h"

namespace {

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

}  // namespace

void winMain::ClipboardWatcher_Action() {
  const QString text = clipboardMark_.Look();
  if (text.isEmpty()) return;
  const QString address = modStr::RemoveTabReturn(text);
  if (SiteAccepted(address)) AddQueue(address);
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
