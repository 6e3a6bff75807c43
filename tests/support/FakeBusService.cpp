/*
 * Runs a D-Bus service on its own thread and connection, optionally carried by a socat process.
 * The constructor starts the thread and blocks until registration has succeeded or failed; from
 * then on the thread's event loop passes each incoming call to Record and then to the handler. The
 * list of calls is shared between the threads under a mutex, and the destructor stops the loop and
 * joins the thread before anything it uses goes away.
 */
#include "support/FakeBusService.h"

#include <gtest/gtest.h>

#include <QDBusVirtualObject>
#include <QSemaphore>
#include <QStandardPaths>
#include <atomic>

namespace testsupport {

namespace {

// Qt keeps connections by name for the whole process, so each service needs a name of its own to
// get a separate connection.
std::atomic<int> gServiceCount{0};

class VirtualObject : public QDBusVirtualObject {
 public:
  explicit VirtualObject(std::function<void(const QDBusMessage&, const QDBusConnection&)> onCall)
      : onCall_(std::move(onCall)) {}
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    onCall_(message, connection);
    // True tells Qt the call is dealt with; on false it would send an error reply itself, and a
    // silent handler would not be silent.
    return true;
  }

 private:
  std::function<void(const QDBusMessage&, const QDBusConnection&)> onCall_;
};

}  // namespace

class FakeBusService::Thread : public QThread {
 public:
  Thread(FakeBusService* owner, QString address, QString service, QString path, Handler handler)
      : owner_(owner),
        address_(std::move(address)),
        service_(std::move(service)),
        path_(std::move(path)),
        handler_(std::move(handler)) {}

  QSemaphore ready;
  bool registered = false;
  QString connectionName;

 protected:
  void run() override {
    const QString name = QStringLiteral("qv-fake-service-%1").arg(++gServiceCount);
    // Written before the semaphore is released, so the test's thread may read it once its acquire
    // returns.
    connectionName = name;
    {
      QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
      VirtualObject object([this](const QDBusMessage& call, const QDBusConnection& connection) {
        // Recorded before the handler replies, so a caller that has its answer already finds the
        // call in Calls().
        owner_->Record(call);
        handler_(call, connection);
      });
      // The object comes before the name: whoever sees the name on the bus can already reach the
      // object.
      registered = bus.isConnected() && bus.registerVirtualObject(path_, &object, QDBusConnection::SubPath) &&
                   bus.registerService(service_);
      // Released on failure too, or the constructor would wait forever.
      ready.release();
      if (registered) exec();
      bus.unregisterService(service_);
      bus.unregisterObject(path_);
    }
    // Done outside the block, when the local connection handle and the object are gone.
    QDBusConnection::disconnectFromBus(name);
  }

 private:
  FakeBusService* owner_;
  QString address_, service_, path_;
  Handler handler_;
};

namespace {

// The bus's address, reached through a process of the service's own: libdbus runs socat, which connects
// to the bus's socket, and speaks to it over socat's input and output.
QString ThroughOwnProcess(const QString& address) {
  const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
  if (socat.isEmpty()) {
    ADD_FAILURE() << "socat is missing (scripts/setup installs it)";
    return address;
  }
  QString path;
  // The section drops the transport: unix:path=/tmp/bus,guid=12 leaves path=/tmp/bus and guid=12,
  // and the path is /tmp/bus.
  for (const QString& part : address.section(u':', 1).split(u','))
    if (part.startsWith(QStringLiteral("path="))) path = part.mid(5);  // already escaped as addresses are
  if (path.isEmpty()) {
    ADD_FAILURE() << "the bus has no socket path: " << address.toStdString();
    return address;
  }
  // Two arguments fill %1 and %2 only, so %3a stays and is read as an escaped colon, since a plain
  // one has a meaning of its own in a bus address.
  return QStringLiteral("unixexec:path=%1,argv1=STDIO,argv2=UNIX-CONNECT%3a%2").arg(socat, path);
}

}  // namespace

FakeBusService::FakeBusService(const PrivateBus& bus, const QString& serviceName, const QString& path, Handler handler,
                               Process process) {
  const QString address = process == Process::OwnProcess ? ThroughOwnProcess(bus.Address()) : bus.Address();
  thread_ = new Thread(this, address, serviceName, path, std::move(handler));
  thread_->start();
  thread_->ready.acquire();
  up_ = thread_->registered;
  if (!up_) ADD_FAILURE() << "fake service could not claim " << serviceName.toStdString();
}

FakeBusService::~FakeBusService() {
  thread_->quit();
  // A QThread must not be deleted while running, and until it ends the thread may still call
  // Record on this object.
  thread_->wait();
  delete thread_;
}

bool FakeBusService::AddName(const QString& name) {
  return up_ && QDBusConnection(thread_->connectionName).registerService(name);
}

void FakeBusService::RemoveName(const QString& name) {
  if (up_) QDBusConnection(thread_->connectionName).unregisterService(name);
}

QList<QDBusMessage> FakeBusService::Calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

void FakeBusService::Record(const QDBusMessage& call) {
  QMutexLocker lock(&mutex_);
  calls_.append(call);
}

FakeBusService::Handler FakeBusService::Answer(const QVariantList& values) {
  return [values](const QDBusMessage& call, const QDBusConnection& bus) { bus.send(call.createReply(values)); };
}

FakeBusService::Handler FakeBusService::Silent() {
  return [](const QDBusMessage&, const QDBusConnection&) {};
}

}  // namespace testsupport
