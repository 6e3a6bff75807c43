/*
 * Builds a method call from the stored target and arguments, and blocks the calling thread until
 * the reply or the time limit.
 */
#include "platform/BusEvent.h"

#include <algorithm>

#include "platform/SessionBus.h"

namespace platform {

BusEvent::BusEvent(const QString& service, const QString& path, const QString& interface, const QString& method)
    : service_(service), path_(path), interface_(interface), method_(method) {}

bool BusEvent::Send() {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, interface_, method_);
  call.setArguments(arguments_);
  // At most 86,400,000 ms, which fits an int; zero or less becomes 1.
  const int timeout = static_cast<int>(std::clamp<qint64>(timeoutMs_, 1, 24 * 3600 * 1000));
  reply_ = SessionBus().call(call, QDBus::Block, timeout);
  return reply_.type() == QDBusMessage::ReplyMessage;
}

}  // namespace platform
