#pragma once

// An object that was needed is not there.

#include "util/RuntimeException.h"

class NilObjectException : public RuntimeException {
 public:
  explicit NilObjectException(const QString& message, std::source_location where = std::source_location::current())
      : RuntimeException(message, where) {}
};
