/*
 * Gives callers a host they can use without a null check: the registered accessor is asked on each
 * call, and when it yields none, one shared object whose methods do nothing takes its place.
 */
#include "ui/search/SearchWindowHost.h"

#include "util/RegisteredAccessor.h"

namespace {
class NoHost : public SearchWindowHost {
 public:
  void ChangeStatus(const QString&) override {}
  void AddQueue(const QString&, const std::shared_ptr<iTunesStatus>&) override {}
  void ShowPlayerLyrics(const std::shared_ptr<Lyrics>&) override {}
};
}  // namespace

SearchWindowHost* SearchWindowHost::Instance() {
  static NoHost none;
  SearchWindowHost* host = RegisteredAccessor<SearchWindowHost>::Get();
  return host ? host : &none;
}

void SearchWindowHost::Register(std::function<SearchWindowHost*()> accessor) {
  RegisteredAccessor<SearchWindowHost>::Set(std::move(accessor));
}
