#include "ui/search/DebugResultList.h"

namespace {
std::function<DebugResultList*()>& Accessor() {
  static std::function<DebugResultList*()> accessor;
  return accessor;
}
}  // namespace

DebugResultList* DebugResultList::Instance() {
  return Accessor() ? Accessor()() : nullptr;
}

void DebugResultList::Register(std::function<DebugResultList*()> accessor) {
  Accessor() = std::move(accessor);
}
