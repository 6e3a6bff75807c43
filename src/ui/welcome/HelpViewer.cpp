/*
 * Shows bundled and web pages in a text browser and decides where a click leads. Load records the
 * address, forgets the previous page's new-window links and fills the document. A click comes back
 * through FollowLink, which resolves it against address_ and picks this viewer or another; Offer
 * then asks the chosen viewer's CancelLoad before loading. Links and pictures are both resolved
 * against address_, so it has to be set before the content.
 */
#include "ui/welcome/HelpViewer.h"

#include <QFile>
#include <QRegularExpression>

namespace {

bool IsBundled(const QString& address) {
  return address.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

// The file a bundled address names (its fragment and query dropped).
QString BundledFile(const QString& address) {
  const QUrl url(address);
  // "qrc:/help/a.html#top" becomes ":/help/a.html", the form in which QFile opens resources.
  return u':' + url.path();
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : HTMLViewer(parent) {
  // Clicks are this viewer's to decide, not the plain page viewer's.
  disconnect(this, &QTextBrowser::anchorClicked, nullptr, nullptr);
  // Has to follow the disconnect, whose wildcards would drop this connection too.
  connect(this, &QTextBrowser::anchorClicked, this, &HelpViewer::FollowLink);
  connect(this, &HTMLViewer::DocumentComplete, this, [this](const QString& url) {
    // A web page's links are read against where the page was found, after any redirect.
    if (!IsBundled(url)) address_ = url;
    Q_EMIT TitleChanged(documentTitle());
  });
}

void HelpViewer::Load(const QString& address) {
  address_ = address;
  newWindowLinks_.clear();
  if (IsBundled(address)) return ShowBundled(address);
  if (address.startsWith(QLatin1String("about:"), Qt::CaseInsensitive)) {
    setHtml(QString());
    Q_EMIT TitleChanged(documentTitle());
    return;
  }
  LoadURL(address);
}

void HelpViewer::ShowBundled(const QString& address) {
  QFile file(BundledFile(address));
  if (!file.open(QIODevice::ReadOnly)) {
    Q_EMIT Error(404, QStringLiteral("no bundled help page ") + QUrl(address).path());
    return;
  }
  const QString html = QString::fromUtf8(file.readAll());
  static const QRegularExpression blank(QStringLiteral("<a\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression href(QStringLiteral("href\\s*=\\s*\"([^\"]*)\""),
                                       QRegularExpression::CaseInsensitiveOption);
  // A click reports only its address, not its target attribute, so the new-window links are
  // collected from the source. On "qrc:/help/a.html", a _blank link to "b.html" is stored as
  // "qrc:/help/b.html", the same text FollowLink builds for the click.
  for (auto it = blank.globalMatch(html); it.hasNext();) {
    const QString tag = it.next().captured(0);
    if (!tag.contains(QLatin1String("_blank"), Qt::CaseInsensitive)) continue;
    const QString target = href.match(tag).captured(1);
    if (!target.isEmpty()) newWindowLinks_.append(QUrl(address).resolved(QUrl(target)).toString());
  }
  document()->setBaseUrl(QUrl(address));
  setHtml(html);
  const QString fragment = QUrl(address).fragment();
  // Possible only after setHtml, when the anchors exist.
  if (!fragment.isEmpty()) scrollToAnchor(fragment);
  Q_EMIT TitleChanged(documentTitle());
  Q_EMIT DocumentComplete(address);
}

void HelpViewer::FollowLink(const QUrl& link) {
  const QString target = QUrl(address_).resolved(link).toString();
  if (NewWindow && newWindowLinks_.contains(target)) {
    // The other viewer's own CancelLoad decides there. When NewWindow returns null, the page is
    // offered to this viewer instead.
    if (HelpViewer* other = NewWindow(target)) return other->Offer(target);
  }
  Offer(target);
}

void HelpViewer::Offer(const QString& address) {
  if (CancelLoad && CancelLoad(address)) return;
  Load(address);
}

QVariant HelpViewer::loadResource(int type, const QUrl& name) {
  // Pictures and style sheets of bundled pages come from the bundle; nothing is fetched from the web.
  const QUrl resolved = QUrl(address_).resolved(name);
  if (resolved.scheme() == QLatin1String("qrc")) {
    QFile file(u':' + resolved.path());
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
  }
  return HTMLViewer::loadResource(type, name);
}
