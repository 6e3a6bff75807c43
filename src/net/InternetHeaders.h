#pragma once

// An ordered set of HTTP headers. Names are compared without regard to letter case; a name may occur
// more than once (one "Set-Cookie" per cookie). Values keep the bytes of the wire as Latin-1 text.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

class InternetHeaders {
 public:
  qint64 Count() const { return entries_.size(); }
  // Positions count from 0, as the header set's own index does.
  QString NameAt(qint64 index) const;
  QString ValueAt(qint64 index) const;
  // The first value of that name; "" when there is none.
  QString Value(const QString& name) const;
  QStringList Values(const QString& name) const;

  void AppendHeader(const QString& name, const QString& value);
  // Replaces every header of that name by one, in the place of the first; appends it when absent.
  void SetHeader(const QString& name, const QString& value);
  void DeleteHeader(const QString& name);

  bool operator==(const InternetHeaders& other) const { return entries_ == other.entries_; }

 private:
  QList<QPair<QString, QString>> entries_;
};

Q_DECLARE_METATYPE(InternetHeaders)
