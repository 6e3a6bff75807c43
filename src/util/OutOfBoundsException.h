#pragma once

// An index or position outside the list or text it was used on.

#include "util/RuntimeException.h"

class OutOfBoundsException : public RuntimeException {
 public:
  explicit OutOfBoundsException(const QString& message, std::source_location where = std::source_location::current())
      : RuntimeException(message, where) {}
};
