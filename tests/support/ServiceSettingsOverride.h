#pragma once

// Points the service settings at the test's own hosts and keys while the object lives.
//
//   testsupport::ServiceSettingsOverride settings("[lyrics_web]\nhost=127.0.0.1:8080\n");

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryFile>

#include "util/ServiceSettings.h"

namespace testsupport {

class ServiceSettingsOverride {
 public:
  explicit ServiceSettingsOverride(const QByteArray& ini) {
    if (!file_.open()) {
      ADD_FAILURE() << "cannot write the service settings";
      return;
    }
    file_.write(ini);
    file_.close();
    ServiceSettings::Load(file_.fileName());
  }
  ~ServiceSettingsOverride() { ServiceSettings::Load(QString()); }
  ServiceSettingsOverride(const ServiceSettingsOverride&) = delete;
  ServiceSettingsOverride& operator=(const ServiceSettingsOverride&) = delete;

 private:
  QTemporaryFile file_;
};

}  // namespace testsupport
