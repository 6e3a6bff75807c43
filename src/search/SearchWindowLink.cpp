/*
 * Both functions go through RegisteredAccessor for the SearchWindowLink type, so they share one
 * registered accessor.
 */
#include "search/SearchWindowLink.h"

#include "util/RegisteredAccessor.h"

SearchWindowLink* SearchWindowLink::Instance() {
  return RegisteredAccessor<SearchWindowLink>::Get();
}

void SearchWindowLink::Register(std::function<SearchWindowLink*()> accessor) {
  RegisteredAccessor<SearchWindowLink>::Set(std::move(accessor));
}
