#pragma once

// The problem report as one JSON document: the user's comment, the exception the report is about, the
// computer, and the program's state (version, stage, the last lyrics page, the last search keywords,
// the preferences without the proxy host and credentials, and the debug log). It holds no password or
// key: every text in it goes through the debug log's redaction.

#include <QString>
#include <QStringList>
#include <exception>

namespace ReportDocument {

// The keywords of the search last started in the search window.
struct SearchQuery {
  QString title;
  QString artist;
  QString lyrics;
  QString tv;
};

// Everything the document holds, gathered at the moment it is built.
struct Facts {
  QString comment;  // the comment with the default text already taken out
  QString errorType;
  QString errorMessage;
  qint64 errorNumber = 0;
  QStringList stack;
  QString systemVersion;
  QString systemCPU;
  QString version;
  QString stage;
  QString lastURL;
  SearchQuery query;
  QString preferences;
  QString debug;
};

// The comment with every occurrence of the default text removed (an empty default removes nothing).
QString CommentWithoutDefault(const QString& comment, const QString& defaultText);

// The facts of the running program for a report on `error` with the given comment. With the debug tools
// on, the debug text is the debug window's log (the window opens when none is); otherwise the buffer.
Facts Gather(const std::exception& error, const QString& comment);

// The document's text: compact (as sent) or indented (as previewed); both parse to the same document.
QString Write(const Facts& facts, bool compact);

}  // namespace ReportDocument
