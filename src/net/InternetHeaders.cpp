/*
 * Holds headers as a flat list of name and value pairs in insertion order, so every lookup by name
 * is a linear scan that ignores letter case and repeated names keep their own entries.
 */
#include "net/InternetHeaders.h"

namespace {
bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

QString InternetHeaders::NameAt(qint64 index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].first : QString();
}

QString InternetHeaders::ValueAt(qint64 index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].second : QString();
}

QString InternetHeaders::Value(const QString& name) const {
  for (const auto& e : entries_)
    if (SameName(e.first, name)) return e.second;
  return QString();
}

QStringList InternetHeaders::Values(const QString& name) const {
  QStringList out;
  for (const auto& e : entries_)
    if (SameName(e.first, name)) out.append(e.second);
  return out;
}

void InternetHeaders::AppendHeader(const QString& name, const QString& value) {
  entries_.append({name, value});
}

void InternetHeaders::SetHeader(const QString& name, const QString& value) {
  qsizetype at = -1;
  // Scans from the back so that at ends on the first match. A later match is removed once an
  // earlier one turns up; it lies above i, so the positions still to visit do not shift. With A,
  // B, a, index 2 is dropped at i = 0 and A is overwritten in place.
  for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
    if (!SameName(entries_[i].first, name)) continue;
    if (at >= 0) entries_.removeAt(at);
    at = i;
  }
  if (at >= 0)
    entries_[at] = {name, value};
  else
    entries_.append({name, value});
}

void InternetHeaders::DeleteHeader(const QString& name) {
  entries_.removeIf([&](const auto& e) { return SameName(e.first, name); });
}
