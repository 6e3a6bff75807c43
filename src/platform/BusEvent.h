#pragma once

// One method call to another program over the session bus, sent with a time limit and waited for:
// what the program sends where another desktop would send an application event.

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace platform {

class BusEvent {
 public:
  BusEvent(const QString& service, const QString& path, const QString& interface, const QString& method);

  void SetArguments(const QVariantList& arguments) { arguments_ = arguments; }
  void SetTimeoutMs(qint64 milliseconds) { timeoutMs_ = milliseconds; }
  // The bus name of the target program.
  const QString& Service() const { return service_; }

  // Sends the call and waits for the answer; true when a non-error answer came within the time limit.
  bool Send();
  // The answer of the last Send: a reply, or an error (its name tells a refusal from a time-out).
  const QDBusMessage& Reply() const { return reply_; }

 private:
  QString service_, path_, interface_, method_;
  QVariantList arguments_;
  qint64 timeoutMs_ = 10000;
  QDBusMessage reply_;
};

}  // namespace platform
