/*
 * Hands both lookup and registration to RegisteredAccessor for this type, keeping no state here.
 */
#include "ui/search/DebugResultList.h"

#include "util/RegisteredAccessor.h"

DebugResultList* DebugResultList::Instance() {
  return RegisteredAccessor<DebugResultList>::Get();
}

void DebugResultList::Register(std::function<DebugResultList*()> accessor) {
  // The parameter is this function's own copy, so it can be moved on.
  RegisteredAccessor<DebugResultList>::Set(std::move(accessor));
}
