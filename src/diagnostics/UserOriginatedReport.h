#pragma once

// Stands for a problem report that the user started: there is no fault behind it, and the report names
// this class where a report on a fault names the fault's. Made for the report and never thrown.

#include "util/RuntimeException.h"

class UserOriginatedReport : public RuntimeException {
 public:
  UserOriginatedReport() : RuntimeException(QString()) {}
};
