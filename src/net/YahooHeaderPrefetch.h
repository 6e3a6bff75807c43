#pragma once

// The header request that comes before a Yahoo! Music page is fetched, so that the cookies the site
// sets are in the shared store when the page is asked for. It runs on the event loop like any other
// request: the download driver does not wait inside a call, so no Stop, window close or timer can run
// in the middle of its own steps.
//
// Finished comes once per Start: when the headers have arrived (their cookies stored), when the
// request failed or the time limit passed (logged; the download goes on without the cookies). Cancel
// (a Stop, a closing window) drops the request, and no Finished follows; a later Start replaces an
// earlier one the same way.
//
// The download driver keeps one beside its page sockets. For a site whose row in the site table asks
// for the headers first it calls Start with the page address and starts the page fetch from Finished;
// Stop and closing the window call Cancel.

#include "net/QVHTTPSocket.h"

class YahooHeaderPrefetch : public QVHTTPSocket {
  Q_OBJECT
 public:
  // Seconds the headers may take.
  static constexpr qint64 kTimeLimit = 5;

  // Cookie handling is on, with the application's shared store.
  explicit YahooHeaderPrefetch(QObject* parent = nullptr);

  void Start(const QString& address);
  void Cancel();
  bool IsRunning() const { return running_; }

 Q_SIGNALS:
  void Finished(const QString& address);

 protected:
  void Event_HeadersReceived(const InternetHeaders& headers, qint64 status) override;
  void Event_Error(qint64 code) override;

 private:
  void Finish();

  QString address_;
  bool running_ = false;
};
