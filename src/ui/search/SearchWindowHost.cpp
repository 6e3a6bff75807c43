#include "ui/search/SearchWindowHost.h"

namespace {
std::function<SearchWindowHost*()>& Accessor() {
  static std::function<SearchWindowHost*()> accessor;
  return accessor;
}

class NoHost : public SearchWindowHost {
 public:
  void ChangeStatus(const QString&) override {}
  void AddQueue(const QString&, const std::shared_ptr<iTunesStatus>&) override {}
  void ShowPlayerLyrics(const std::shared_ptr<Lyrics>&) override {}
  void ShowMainWindow() override {}
};
}  // namespace

SearchWindowHost* SearchWindowHost::Instance() {
  static NoHost none;
  SearchWindowHost* host = Accessor() ? Accessor()() : nullptr;
  return host ? host : &none;
}

void SearchWindowHost::Register(std::function<SearchWindowHost*()> accessor) {
  Accessor() = std::move(accessor);
}
