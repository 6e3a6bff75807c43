/*
 * Asks for an address's headers with the shared cookie store in use, and turns arrival or failure
 * into one Finished. running_ ensures this: Start sets it, Finish and Cancel clear it, and an
 * event that finds it false reports nothing.
 */
#include "net/YahooHeaderPrefetch.h"

#include "net/CookieManager.h"
#include "util/DebugLog.h"

YahooHeaderPrefetch::YahooHeaderPrefetch(QObject* parent) : QVHTTPSocket(parent) {
  TimeLimit = kTimeLimit;
  EnableCookieManagement = true;
  SetCookieManager(CookieManager::Shared);
}

void YahooHeaderPrefetch::Start(const QString& address) {
  address_ = address;
  running_ = true;
  GetHeaders(address);
}

void YahooHeaderPrefetch::Cancel() {
  // Cleared before the abort, so that an event raised by it is ignored.
  running_ = false;
  Abort(false);
}

void YahooHeaderPrefetch::Event_HeadersReceived(const InternetHeaders&, qint64) {
  // The cookies are stored by now; the answer ends on its own, with nothing more to report.
  Finish();
}

void YahooHeaderPrefetch::Event_Error(qint64 code) {
  if (!running_) return;
  DebugLog::Event(
      QStringLiteral("Error"),
      QStringLiteral("DownloadURL: failed to prefetch Yahoo! Music headers: socket error ") + QString::number(code));
  Finish();
}

void YahooHeaderPrefetch::Finish() {
  if (!running_) return;
  running_ = false;
  Q_EMIT Finished(address_);
}
