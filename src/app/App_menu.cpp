// The application's menu commands: binding by item name, the menu update, the windows, the maker's
// pages, the player commands, the Links menu's sites and the Search menu's choice of sites.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include "app/App.h"
#include "controls/QVSearchField.h"
#include "diagnostics/UserOriginatedReport.h"
#include "diagnostics/winDebug.h"
#include "diagnostics/winExceptionError.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "sites/SiteHosts.h"
#include "sites/modQV.h"
#include "ui/main/OutputDevices.h"
#include "ui/main/PageSetup.h"
#include "ui/main/winMain.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuNames.h"
#include "ui/menus/QVMenu.h"
#include "ui/menus/modMenu.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/winSearch.h"
#include "ui/welcome/winAbout.h"
#include "ui/welcome/winHelp.h"
#include "update/HTMLViewer.h"
#include "util/NilObjectException.h"
#include "util/ServiceSettings.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modVersion.h"

QHash<QString, std::function<bool(qint64)>> App::MenuHandlers;

namespace {

QAction* FindItem(const QList<QAction*>& actions, const QString& name, std::optional<qint64> index) {
  for (QAction* action : actions) {
    if (action->objectName() == name && (!index || action->property("Index").toLongLong() == *index)) return action;
    if (QMenu* menu = action->menu()) {
      if (QAction* found = FindItem(menu->actions(), name, index)) return found;
    }
  }
  return nullptr;
}

QAction* MenuItem(MenuName name, std::optional<qint64> index = std::nullopt) {
  if (!App::MenuBar) return nullptr;
  return FindItem(App::MenuBar->actions(), MenuNameText(name), index);
}

// "http://" + the maker's redirect service + path, with the service query when asked for.
QString MakerPage(const QString& path, bool withQuery) {
  const QString host = ServiceSettings::Value(QStringLiteral("maker/redirect_host"));
  if (host.isEmpty()) return QString();
  QString address = QStringLiteral("http://") + host + path;
  if (withQuery) address += u'?' + modVersion::SystemURLArgument;
  return address;
}

// The user asked for a page of a service that this copy has no host for: say so, as the other services do.
void NotConfigured(const QString& page, const QString& setting) {
  modMsg::SimpleError(
      page + QStringLiteral("のページが設定されていません。"),
      QStringLiteral("このQuaveroには") + page +
          QStringLiteral("のページのアドレスが設定されていないため、開くことができません（services.ini の ") + setting +
          QStringLiteral("）。"));
}

// `page` names the page for the user ("サポート").
void OpenInBrowser(const QString& address, const QString& what, const QString& page) {
  if (address.isEmpty()) {
    App::DebugEvent(QStringLiteral("Error"), what + QStringLiteral(": no host is configured"));
    NotConfigured(page, QStringLiteral("[maker] redirect_host"));
    return;
  }
  modIO::OpenWebPage(address);
}

struct SiteLink {
  qint64 index;
  bool https;
  QString host;
  const char* path;
  const char* setting = nullptr;    // where the host is set, for a site whose host is a setting
  const char* page = "このリンク";  // the page as the user is told of it
};

QList<SiteLink> SiteLinks() {
  using namespace SiteHosts;
  const auto setting = [](const char* key) { return ServiceSettings::Value(QString::fromLatin1(key)); };
  return {
      {0, true, kUtaMapHost, "/"},
      {1, false, kKashiGetLyricHost, "/"},
      {2, true, kUtaNetHost, "/"},
      {5, false, modQV::MireluneHost, "/"},
      {6, true, kKashiNaviDomain, "/"},
      {7, true, kUtaTenDomain, "/"},
      {8, true, kGeniusDomain, "/"},
      {10, false, kAbsoluteLyricsDomain, "/"},
      {11, true, kJTotalDomain, "/"},
      {12, false, kEvestaDomain, "/"},
      {13, false, setting("links/metrolyrics"), "/", "[links] metrolyrics"},
      {14, false, kKashiTimeHost, "/"},
      {15, true, kJoysoundHost, "/web/"},
      {17, false, setting("links/anicashi"), "/", "[links] anicashi"},
      {20, true, kLyricWikiHost, "/"},
      {21, true, setting("maker/web_host"), "/", "[maker] web_host", "Quavero (Web版)"},
      {22, true, kGakkiMeChordHost, "/"},
      {24, true, kMikuWikiHost5, "/hmiku/"},
  };
}

// The application's side of the menu bars: the handlers bound by name, Quit, and the commands that
// windows ask of the application by their own names.
class ApplicationMenu : public MenuHandler {
 public:
  bool HandlesMenuItem(const QString& itemName) const override {
    return itemName == MenuNameText(MenuName::FileQuit) || CommandOf(itemName) || App::MenuHandlers.contains(itemName);
  }
  bool RunMenuItem(const QString& itemName, qint64 index) override {
    if (itemName == MenuNameText(MenuName::FileQuit)) {
      // Quitting never asks; the main window still stores its place and size on the way out.
      App::QuitWithoutAsking();
      return true;
    }
    if (const Command command = CommandOf(itemName)) {
      command();
      return true;
    }
    return App::MenuCommand(itemName, index);
  }
  void Event_EnableMenuItems() override { App::Event_EnableMenuItems(); }

 private:
  using Command = void (*)();
  // The search window shows the main window as it closes, the help window falls back to the
  // browser's help, and the update window's Download button opens the update page.
  static Command CommandOf(const QString& name) {
    const std::optional<MenuName> command = MenuNameOf(name);
    if (command == MenuName::ShowMainWindow) return &App::ShowMainWindow;
    if (command == MenuName::ShowHelp) return &App::ShowHelp;
    if (command == MenuName::GoUpdates) return &App::GoUpdates;
    return nullptr;
  }
};

}  // namespace

void _ApplicationAddMenuHandlers() {
  static ApplicationMenu application;
  QVMenu::SetApplicationHandler(&application);
  const auto bind = [](MenuName name, bool (*handler)()) {
    App::MenuHandlers.insert(MenuNameText(name), [handler](qint64) { return handler(); });
  };
  bind(MenuName::FilePageSetup, &App::_FilePageSetup_Action);
  bind(MenuName::FilePrefs, &App::_FilePrefs_Action);
  bind(MenuName::FileSearch, &App::_FileSearch_Action);
  bind(MenuName::FileShowMain, &App::_FileShowMain_Action);
  bind(MenuName::HelpAboutQuavero, &App::_HelpAboutQuavero_Action);
  bind(MenuName::HelpDebugWindow, &App::_HelpDebugWindow_Action);
  bind(MenuName::HelpGoDonate, &App::_HelpGoDonate_Action);
  bind(MenuName::HelpGoSupport, &App::_HelpGoSupport_Action);
  bind(MenuName::HelpGoTwitter, &App::_HelpGoTwitter_Action);
  bind(MenuName::HelpHelp, &App::_HelpHelp_Action);
  bind(MenuName::HelpReportProblem, &App::_HelpReportProblem_Action);
  bind(MenuName::iTunesExecute, &App::_iTunesExecute_Action);
  bind(MenuName::iTunesGoNext, &App::_iTunesGoNext_Action);
  bind(MenuName::iTunesGoPrev, &App::_iTunesGoPrev_Action);
  bind(MenuName::iTunesScripts, &App::_iTunesScripts_Action);
  App::MenuHandlers.insert(MenuNameText(MenuName::LinkMenuGo), &App::_LinkMenuGo_Action);
  App::MenuHandlers.insert(MenuNameText(MenuName::SearchSelection), &App::_SearchSelection_Action);
}

bool App::MenuCommand(const QString& name, qint64 index) {
  const auto handler = MenuHandlers.constFind(name);
  return handler != MenuHandlers.constEnd() && (*handler)(index);
}

QAction* App::iTunesMenu() {
  return MenuItem(MenuName::iTunesMenu);
}

QAction* App::iTunesScripts() {
  return MenuItem(MenuName::iTunesScripts);
}

QAction* App::SearchSelection(qint64 index) {
  return MenuItem(MenuName::SearchSelection, index);
}

void App::Event_EnableMenuItems() {
  if (!modiTunes::MusicAppAvailable()) return;
  if (QAction* menu = iTunesMenu()) menu->setText(modMenu::iTunesMenu_MusicMenu());
  if (QAction* item = iTunesScripts()) item->setText(modMenu::iTunesMenu_MusicMenuScripts());
}

bool App::_FilePageSetup_Action() {
  PageSetup setup;
  const QByteArray stored = modPrefs::GetPageSetup();
  if (!stored.isEmpty()) setup.SetSetupString(stored);
  if (setup.PrintableWidth() <= 0 || setup.PrintableHeight() <= 0) setup = PageSetup();
  if (OutputDevices::Current().PageSetupDialog(setup)) modPrefs::SetPageSetup(setup.SetupString());
  return false;
}

bool App::_FilePrefs_Action() {
  ShowPrefs();
  return false;
}

bool App::_FileSearch_Action() {
  winSearch* search = winSearch::instance();
  search->show();
  search->raise();
  search->activateWindow();
  // As every search field does when the keyboard brings the user there: the old keyword selected, so
  // what is typed replaces it.
  search->FieldTitle()->setFocus(Qt::ShortcutFocusReason);
  search->FieldTitle()->selectAll();
  return false;
}

bool App::_FileShowMain_Action() {
  ShowMainWindow();
  return false;
}

bool App::_HelpAboutQuavero_Action() {
  winAbout* window = winAbout::instance();
  window->show();
  window->raise();
  window->activateWindow();
  // Chosen from a menu, the window the menu belongs to takes the focus back as the menu closes: the
  // keys (Escape, Ctrl+W) are to reach the About window.
  QTimer::singleShot(0, window, [window] {
    window->raise();
    window->activateWindow();
  });
  return false;
}

bool App::_HelpDebugWindow_Action() {
  winDebug* window = winDebug::instance();
  window->show();
  window->raise();
  window->activateWindow();
  return false;
}

bool App::_HelpGoDonate_Action() {
  OpenInBrowser(MakerPage(QStringLiteral("/quavero/go/donate/"), false), MenuNameText(MenuName::HelpGoDonate),
                QStringLiteral("寄付"));
  return false;
}

bool App::_HelpGoSupport_Action() {
  OpenInBrowser(MakerPage(QStringLiteral("/quavero/go/support/"), true), MenuNameText(MenuName::HelpGoSupport),
                QStringLiteral("サポート"));
  return false;
}

bool App::_HelpGoTwitter_Action() {
  OpenInBrowser(MakerPage(QStringLiteral("/quavero/go/twitter/"), false), MenuNameText(MenuName::HelpGoTwitter),
                QStringLiteral("公式X/Twitter"));
  return false;
}

bool App::_HelpHelp_Action() {
  ShowHelp();
  return false;
}

bool App::_HelpReportProblem_Action() {
  if (!modMsg::ContinueConfirmation(
          QStringLiteral("Quaveroに関する問題を開発者に報告しますか?"),
          QStringLiteral("Quaveroの使用中に問題が発生した場合、この画面で開発者に報告することができます。個別の対応が"
                         "必要な場合は、この機能ではなく“サポート”メニューを使用してください。")))
    return false;
  const UserOriginatedReport report;
  winExceptionError window;
  window.ShowReport(report, false);
  return false;
}

bool App::_iTunesExecute_Action() {
  modiTunes::Execute();
  return false;
}

bool App::_iTunesGoNext_Action() {
  modiTunes::PlayerControl(1);
  return false;
}

bool App::_iTunesGoPrev_Action() {
  modiTunes::PlayerControl(-1);
  return false;
}

bool App::_LinkMenuGo_Action(qint64 index) {
  for (const SiteLink& link : SiteLinks()) {
    if (link.index != index) continue;
    if (link.host.isEmpty()) {
      DebugEvent(QStringLiteral("Error"),
                 QStringLiteral("LinkMenuGo: no host is configured for menu index ") + QString::number(index));
      if (link.setting) NotConfigured(QString::fromUtf8(link.page), QString::fromLatin1(link.setting));
      return false;
    }
    const QString scheme = link.https ? QStringLiteral("https://") : QStringLiteral("http://");
    modIO::OpenWebPage(scheme + link.host + QString::fromLatin1(link.path));
    return true;
  }
  DebugEvent(QStringLiteral("Error"),
             QStringLiteral("LinkMenuGo: Unexpected menu index detected: ") + QString::number(index));
  return false;
}

bool App::_SearchSelection_Action(qint64 index) {
  QAction* item = SearchSelection(index);
  if (!item) throw NilObjectException(QStringLiteral("SearchSelection ") + QString::number(index));
  item->setCheckable(true);
  item->setChecked(!item->isChecked());
  const bool ticked = item->isChecked();
  QString name;
  if (const SearchEngine* engine = SearchEngine::OfMenuRow(index)) {
    *engine->Preference() = ticked;
    name = engine->Name();
  }
  winMain::instance()->ChangeStatus(
      name + QStringLiteral("を") +
      (ticked ? QStringLiteral("検索対象にしました") : QStringLiteral("検索対象から外しました")));
  // The Search button's tool tip names the sites searched; a window made later names them when made.
  if (winSearch* search = winSearch::existing()) search->SearchSiteUpdated();
  return false;
}

void App::GoUpdates() {
  OpenInBrowser(MakerPage(QStringLiteral("/quavero/go/update/"), true), MenuNameText(MenuName::GoUpdates),
                QStringLiteral("アップデート"));
}

void App::ShowHelp() {
  const QString address = MakerPage(QStringLiteral("/quavero/go/help/"), true);
  if (address.isEmpty()) {
    // No help service: the bundled help, which only the help window can show.
    DebugEvent(QStringLiteral("Checkpoint"),
               QStringLiteral("ShowHelp: no help host is configured; bundled help shown"));
    if (HTMLViewer::Supported) {
      winHelp::instance()->ShowPage(winHelp::kHomePage);
    } else {
      modMsg::SimpleError(QStringLiteral("ヘルプを表示できません。"),
                          QStringLiteral("お使いの環境では内蔵ヘルプブラウザを利用できず、ヘルプのWebページも設定されて"
                                         "いません。"));
    }
    return;
  }
  if (modPrefs::other_showHelpWithinInternalBrowser) {
    winHelp::instance()->ShowPage(address + QStringLiteral("&internal=1"));
  } else {
    modIO::OpenWebPage(address);
  }
}

void App::ShowMainWindow() {
  winMain* main = winMain::instance();
  main->setVisible(true);
  main->show();
  main->raise();
  main->activateWindow();
}

void App::ShowPrefs() {
  winPrefs::instance()->Show();
}
