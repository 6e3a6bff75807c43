#pragma once

// A program on a private bus, served from a thread of its own so that the blocking calls of the code
// under test are answered while the test's thread waits. Every call to its object path (and below it)
// goes to the handler, on the service's thread; the handler answers with bus.send(call.createReply(...)),
// or does not answer at all to let the caller run into its time limit.
//
//   testsupport::PrivateBus bus;
//   testsupport::FakeBusService player(bus, "org.example.Player", "/org/example",
//                                      testsupport::FakeBusService::Answer({QString("ok")}));

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <functional>

#include "support/PrivateBus.h"

namespace testsupport {

class FakeBusService {
 public:
  using Handler = std::function<void(const QDBusMessage& call, const QDBusConnection& bus)>;
  // Which process the bus sees on the service's connection: the test's own, or one of the service's own
  // (socat, which carries the connection to the bus), as a program of its own would be.
  enum class Process { Test, OwnProcess };

  FakeBusService(const PrivateBus& bus, const QString& serviceName, const QString& path, Handler handler,
                 Process process = Process::Test);
  ~FakeBusService();
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;

  // Whether the service holds its name on the bus.
  bool IsUp() const { return up_; }
  // Another name for the same connection, as a program that holds several; and giving one up.
  bool AddName(const QString& name);
  void RemoveName(const QString& name);
  // The calls received so far (a copy, safe to read from the test's thread).
  QList<QDBusMessage> Calls() const;

  // Handlers for the common cases: answer every call with these values; never answer.
  static Handler Answer(const QVariantList& values);
  static Handler Silent();

 private:
  class Thread;
  friend class Thread;
  void Record(const QDBusMessage& call);

  mutable QMutex mutex_;
  QList<QDBusMessage> calls_;
  Thread* thread_ = nullptr;
  bool up_ = false;
};

}  // namespace testsupport
