#pragma once

// One search engine as the search session drives it: its name and socket, its page limit, the rule
// that says whether it runs for a query, the request for a page, the reading of a result page and the
// rule for a failed request. SearchEngine::All() is the one list of engines; everything that names
// every engine (the sockets, the command's checks, the Search button's tip, the Search menu's rows and
// ticks, the version service's providers) walks it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "search/SearchEngines.h"
#include "search/SearchQuery.h"

class SearchEngine {
 public:
  // The heading of the Search menu an engine's row stands under.
  enum class MenuHeading { None, General, Japanese };
  // The engine's row in the Search menu, whose tick is its preference; none where heading is None.
  struct MenuRow {
    MenuHeading heading = MenuHeading::None;
    qint64 index = -1;        // the item's index, which its command gets; its shortcut is Cmd+index
    QString caption = {};     // empty: the display name; a row may leave it out
    bool autoEnabled = true;  // false: the item stays disabled
  };
  struct Traits {
    QString name;                    // display name: the Search button's tip, the progress tip, error headlines
    QString socket;                  // the object name of the engine's socket
    qint64 maxPage = -1;             // result pages it may fetch; -1: it has no page limit of its own
    qint64 firstPage = -1;           // the page a search starts at; -1: the page count is left as it is
    bool* chosen = nullptr;          // the user's preference that switches it on
    const char* provider = nullptr;  // its id in the version service's list of providers to switch off
    MenuRow menu = {};
  };
  struct Request {
    QString url;
    QList<QPair<QString, QString>> headers;
  };
  // A result page read: its hits and links, debug-log messages of kind "Error", and whether the
  // service asks the user to sign in again.
  struct Answer {
    EnginePage page;
    QStringList errors;
    bool reauthenticate = false;
  };
  // What a failed request means. silent: the engine dealt with it and no dialog is shown.
  struct ErrorRule {
    bool silent = false;
    bool reauthenticate = false;
  };

  explicit SearchEngine(Traits traits) : traits_(std::move(traits)) {}
  virtual ~SearchEngine() = default;
  SearchEngine(const SearchEngine&) = delete;
  SearchEngine& operator=(const SearchEngine&) = delete;

  const QString& Name() const { return traits_.name; }
  const QString& SocketName() const { return traits_.socket; }
  qint64 MaxPage() const { return traits_.maxPage; }
  qint64 FirstPage() const { return traits_.firstPage; }
  bool Chosen() const { return *traits_.chosen; }
  // The user's preference itself, which the Search menu's tick and the version service set.
  bool* Preference() const { return traits_.chosen; }
  const char* Provider() const { return traits_.provider; }
  const MenuRow& Menu() const { return traits_.menu; }
  // The Search menu's caption for its row.
  QString MenuCaption() const { return traits_.menu.caption.isEmpty() ? traits_.name : traits_.menu.caption; }

  // Whether it runs for these keywords (its preference is read here too).
  virtual bool Starts(const SearchQuery& query) const = 0;
  // A maker's service that has no address configured: it never runs, whatever the user chose.
  virtual bool Unconfigured() const { return false; }
  // An engine that sends nothing is done as soon as it starts.
  virtual bool SendsRequest() const { return true; }
  virtual Request RequestFor(const SearchQuery& query, qint64 page) const = 0;
  // The page is the engine's own: a reader that reads it front to back may hand back the room of what it
  // has read as it goes (EngineText::LetGo).
  virtual Answer Parse(QByteArray body) const = 0;
  // code: the HTTP status of a failed request, or 0 after a socket error.
  virtual ErrorRule OnError(qint64 /*code*/) const { return {}; }
  // Whether a page that links to a further one may ask for it: pages are counted from the first page.
  bool MayPage(qint64 pageCount, qint64 limit) const { return pageCount - FirstPage() + 1 < limit; }

  // Every engine, in the order the Search button's tip names them.
  static const QList<const SearchEngine*>& All();
  // The engine of the Search menu's row with this index; none for an index no row has.
  static const SearchEngine* OfMenuRow(qint64 index);
  // True when no keyword holds a two-byte character (the English engines run only then).
  static bool SingleByte(const SearchQuery& query);
  // True for a maker's service whose address is configured; otherwise logs that it is not searched.
  static bool Configured(const QString& address, const QString& component, const QString& service);

 private:
  Traits traits_;
};
