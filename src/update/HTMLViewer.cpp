/*
 * Fetches a page through the loader and lays it out as static HTML. LoadURL only starts the
 * request; the loader's signals, wired up in the constructor, bring back either a body, which Show
 * decodes, cleans and displays before DocumentComplete, or a failure, which becomes Error with a
 * code and a text. Show also keeps the page's address, which OpenLink needs for relative links.
 */
#include "update/HTMLViewer.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <stdexcept>

#include "net/QVHTTPSocket.h"
#include "ui/menus/MenuNames.h"
#include "util/RemoteHTML.h"
#include "util/TextCodec.h"
#include "util/WebAddress.h"

bool HTMLViewer::Supported = true;

const QStringList HTMLViewer::kEditMenuItems = {MenuNameText(MenuName::EditClear), MenuNameText(MenuName::EditCopy),
                                                MenuNameText(MenuName::EditCut), MenuNameText(MenuName::EditPaste),
                                                MenuNameText(MenuName::EditSelectAll)};

namespace {

// The page's text in the encoding its answer names, else the Japanese one it looks like, else UTF-8.
QString DecodePage(const QString& contentType, const QByteArray& body) {
  // Takes the name with or without an opening quote: charset=shift_jis and charset="shift_jis"
  // both give shift_jis.
  static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9_.:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  // captured(1) is empty when nothing matched, so a header without a charset goes straight to the
  // guess.
  const QString named = charset.match(contentType).captured(1);
  if (!named.isEmpty()) {
    try {
      return TextCodec::Decode(body, named.toLatin1().constData());
    } catch (const std::invalid_argument&) {
      // An encoding nobody knows: guessed below.
    }
  }
  const char* guessed = TextCodec::GuessJapanese(body);
  return TextCodec::Decode(body, guessed ? guessed : TextCodec::kUTF8);
}

}  // namespace

HTMLViewer::HTMLViewer(QWidget* parent) : QTextBrowser(parent), loader_(new QVHTTPSocket(this)) {
  // With this off a click only emits anchorClicked; otherwise QTextBrowser would try to open the
  // target in itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &HTMLViewer::OpenLink);
  connect(loader_, &TrueHTTPSocket::PageDataReceived, this,
          [this](const QString& url, const InternetHeaders& headers, const QByteArray& content) {
            // A connection closed before any answer carries no page.
            if (loader_->HTTPStatusCode() == 0) {
              const qint64 lost = SocketError::kLostConnection;
              Q_EMIT Error(lost, loader_->GetSocketErrorMsgByCode(lost));
            } else {
              Show(url, headers.Value(QStringLiteral("Content-Type")), content);
            }
          });
  // One handler serves client errors, server errors and too many redirects; the status picks the
  // message.
  const auto httpError = [this](const QString&, qint64 status, const InternetHeaders&, const QByteArray&) {
    Q_EMIT Error(status, loader_->GetHTTPErrorMsgByCode(status));
  };
  connect(loader_, &TrueHTTPSocket::GotClientError, this, httpError);
  connect(loader_, &TrueHTTPSocket::GotServerError, this, httpError);
  connect(loader_, &TrueHTTPSocket::TooManyRedirects, this, httpError);
  connect(loader_, &QVHTTPSocket::Error, this,
          [this](qint64 code) { Q_EMIT Error(code, loader_->GetSocketErrorMsgByCode(code)); });
}

void HTMLViewer::LoadURL(const QString& address) {
  loader_->Get(address);
}

bool HTMLViewer::RunMenuHandler(const QString&) {
  return false;
}

// Qt asks here for what the layout refers to, such as pictures. The invalid QVariant supplies
// nothing, and the base class, which would read local files, is not called.
QVariant HTMLViewer::loadResource(int, const QUrl&) {
  return QVariant();
}

void HTMLViewer::Show(const QString& url, const QString& contentType, const QByteArray& body) {
  pageAddress_ = url;
  // Whatever the server sent, Qt lays out only a bounded page.
  setHtml(RemoteHTML::Clean(DecodePage(contentType, body)));
  Q_EMIT DocumentComplete(url);
}

// On a page at the path /a/ the link "b" becomes /a/b. The scheme is tested after resolving,
// because a relative link has none of its own.
void HTMLViewer::OpenLink(const QUrl& link) {
  // Relative links are read against the page's own address.
  const QUrl target = link.isRelative() ? QUrl(pageAddress_).resolved(link) : link;
  if (WebAddress::IsWeb(target)) QDesktopServices::openUrl(target);
}
