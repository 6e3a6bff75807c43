#include "search/SearchWindowLink.h"

namespace {
std::function<SearchWindowLink*()>& Accessor() {
  static std::function<SearchWindowLink*()> accessor;
  return accessor;
}
}  // namespace

SearchWindowLink* SearchWindowLink::Instance() {
  return Accessor() ? Accessor()() : nullptr;
}

void SearchWindowLink::Register(std::function<SearchWindowLink*()> accessor) {
  Accessor() = std::move(accessor);
}
