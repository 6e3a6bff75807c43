#pragma once

// The base of the program's socket family: follows redirects itself (bounded), keeps cookies in a
// cookie store, picks TLS and port from the scheme, sends a user agent, and answers a proxy's
// authentication request with the stored credentials.

#include <QString>
#include <memory>

#include "net/CookieManager.h"
#include "net/HTTPSecureSocket.h"
#include "net/InternetHeaders.h"
#include "net/URL.h"

class FullHTTPSocket : public HTTPSecureSocket {
  Q_OBJECT
 public:
  // However the limit is set, a chain never follows more redirects than this (cycles end here).
  static constexpr qint64 kRedirectBound = NetworkPolicy::kRedirectLimit;

  explicit FullHTTPSocket(QObject* parent = nullptr);

  bool EnableAutoRedirection = true;
  bool EnableCookieManagement = false;
  qint64 HTTPPort = 80;
  QString HTTPProxyPassword;
  QString HTTPProxyUser;
  qint64 HTTPSecurePort = 443;
  qint64 MaxRedirects = -1;  // -1: no limit of its own
  QString UserAgent;

  void Get(const QString& address) override;
  void Get(const QString& address, const QString& file) override;
  bool Get(const QString& address, const QString& file, qint64 timeout) override;
  QByteArray Get(const QString& address, qint64 timeout) override;
  void GetHeaders(const QString& address) override;
  InternetHeaders GetHeaders(const QString& address, qint64 timeout) override;
  void Post(const QString& address) override;
  void Post(const QString& address, const QString& file) override;
  bool Post(const QString& address, const QString& file, qint64 timeout) override;
  QByteArray Post(const QString& address, qint64 timeout) override;

  // Shares a store between sockets; it does not switch cookie handling on. A missing store throws
  // std::invalid_argument and the socket keeps its store.
  virtual void SetCookieManager(std::shared_ptr<CookieManager> store);

  // The absolute address that location denotes when read against base.
  static QString ResolveURL(const QString& base, const QString& location);
  // The same against a base already split, for many locations read against one page.
  static QString ResolveURL(const URL& base, const QString& location);

 Q_SIGNALS:
  void DownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers, const QString& file);

 protected:
  // Runs as each of the request forms starts, before the request is prepared; redirects it follows
  // do not run it again.
  virtual void BeforeRequest() {}
  // Events for the layers above; the default of DownloadComplete reaches the owner as the signal.
  virtual void Event_DownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                                      const QString& file);
  virtual void Event_HeadersReceived(const InternetHeaders& headers, qint64 status);
  virtual void Event_PageReceived(const QString& url, qint64 status, const InternetHeaders& headers,
                                  const QByteArray& content, bool tooManyRedirects);

  void HandleHeadersReceived(const InternetHeaders& headers, qint64 status) override;
  void HandlePageReceived(const QString& url, qint64 status, const InternetHeaders& headers,
                          const QByteArray& content) override;
  void HandleDownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                              const QString& file) override;
  bool HandleProxyAuthenticationRequired(const QString& realm, const InternetHeaders& headers, QString& user,
                                         QString& password) override;

 private:
  void Record(qint64 method, const QString& address, const QString& file, qint64 timeout);
  void PreProcess(const QString& address);
  void PostProcess(const QString& address, qint64 status, const InternetHeaders& headers);
  void Rerun(const QString& target);
  qint64 RedirectLimit() const;
  static bool StrStartsWith(const QString& text, const QString& prefix);

  std::shared_ptr<CookieManager> HTTPCookieManager;
  qint64 LastMethod = 0;
  QString ParamFile;
  qint64 ParamTimeout = 0;
  QString ParamURL;
  qint64 RedirectionCount = 0;
};
