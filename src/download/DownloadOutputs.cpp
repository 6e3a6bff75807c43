/*
 * Both calls go through RegisteredAccessor, so callers reach the window without including its
 * class.
 */
#include "download/DownloadOutputs.h"

#include "util/RegisteredAccessor.h"

DownloadOutputs* DownloadOutputs::Instance() {
  return RegisteredAccessor<DownloadOutputs>::Get();
}

void DownloadOutputs::Register(std::function<DownloadOutputs*()> accessor) {
  RegisteredAccessor<DownloadOutputs>::Set(std::move(accessor));
}
