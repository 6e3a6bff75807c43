#pragma once

// The one place an upper floor registers how to reach its object, so that a lower floor can reach it
// through an interface without including it: Get() answers what the registered accessor returns, or
// nullptr while none is registered; registering an empty accessor unregisters it.

#include <functional>
#include <utility>

template <class T>
class RegisteredAccessor {
 public:
  static T* Get() { return Slot() ? Slot()() : nullptr; }
  static void Set(std::function<T*()> accessor) { Slot() = std::move(accessor); }

 private:
  static std::function<T*()>& Slot() {
    static std::function<T*()> accessor;
    return accessor;
  }
};
