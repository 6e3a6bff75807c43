// From the click on the search window's cooperation button to the box that tells why the player started
// cannot be followed, measured on the program as a user runs it: on an X display of its own (Xvfb), a
// private bus, the machine's players from their unchanged desktop entries, in a home of its own whose
// desktop names the player for audio:
//   - VLC, which quits as it starts when started as root (only measured as root);
//   - mpv without mpv-mpris (its scripts not loaded), which runs but never comes onto the bus.
// The player is the only one installed. The click is xdotool's (its own start is in the figure); the box is
// seen as its window is mapped (a box that says the player is not running counts too, as older programs
// gave it). Beside each, the player's own time: VLC's from its start to its end, mpv's from its start to its
// window shown. Three runs of each at least; the median with the lowest and highest.
//
//   ./scripts/build --bench && QT_QPA_PLATFORM=offscreen build-bench/bench/player_word_bench [runs]
//   QV_BENCH_PROGRAM replaces the program measured (default: this tree's build); QV_BENCH_ONLY=vlc or =mpv
//   measures that case alone.

#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchFigures.h"
#include "support/PrivateBus.h"
#include "support/RealPlayers.h"

namespace {

constexpr qint64 kGiveUpMs = 60000;

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The display's windows, as a desktop's would see them come.
class Screen {
 public:
  explicit Screen(const QString& display) : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    name_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
    xcb_flush(connection_);
  }
  ~Screen() { xcb_disconnect(connection_); }

  QString Name(xcb_window_t window) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name_, utf8_, 0, 1024), nullptr);
    QString name;
    if (reply)
      name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
    free(reply);
    return name;
  }
  bool Shown(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return shown;
  }
  // A top-level window of that name (with `part`, a shown one whose name holds it); 0 when none is there.
  xcb_window_t Find(const QString& name, bool part = false) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    xcb_window_t found = 0;
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
        if (part ? Name(children[i]).contains(name) && Shown(children[i]) : Name(children[i]) == name)
          found = children[i];
    }
    free(tree);
    return found;
  }
  // Milliseconds from `clock`'s start until a window whose name holds one of `parts` is mapped; -1 when
  // none is in time.
  double UntilMapped(const QElapsedTimer& clock, const QStringList& parts) {
    while (clock.elapsed() < kGiveUpMs) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        free(event);
        if (!mapped) continue;
        const QString name = Name(window);
        for (const QString& part : parts)
          if (name.contains(part)) return static_cast<double>(clock.nsecsElapsed()) / 1e6;
      }
      usleep(200);
    }
    return -1;
  }
  void Drop() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) free(event);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
  }
  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_atom_t name_ = 0, utf8_ = 0;
};

struct Case {
  const char* name;
  const char* entry;  // the desktop's application for audio
  const char* mpvConf;
  const char* box;  // the box's title
};

// One click to the word, in a new home with a new program.
double Click(const Case& c) {
  testsupport::RealPlayers players;
  if (!players.Have({QString::fromLatin1(c.entry), QStringLiteral("xdotool")}))
    qFatal("%s", qPrintable(players.Missing()));
  QTemporaryDir home;
  benchfigures::PrepareHome(home.path(),
                            "system_iTunesSyncSearchEnable\tFalse\nsystem_searchWindowVisible\tTrue\n"
                            "system_winSearchX\t40\nsystem_winSearchY\t40\n");
  QDir().mkpath(home.filePath(QStringLiteral(".config/mpv")));
  {
    QFile conf(home.filePath(QStringLiteral(".config/mpv/mpv.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write(c.mpvConf);
    QFile apps(home.filePath(QStringLiteral(".config/mimeapps.list")));
    apps.open(QIODevice::WriteOnly);
    apps.write(QByteArray("[Default Applications]\naudio/mpeg=") + c.entry + ".desktop;\naudio/flac=" + c.entry +
               ".desktop;\n");
  }
  // The player alone is installed, its entry as it comes.
  const QString share = home.filePath(QStringLiteral("share"));
  testsupport::RealPlayers::CopyEntry(QString::fromLatin1(c.entry), share + QStringLiteral("/applications"));
  testsupport::PrivateBus bus;
  QProcessEnvironment env = benchfigures::ProgramEnvironment(home.path(), bus.Address());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), players.Display());
  env.insert(QStringLiteral("XDG_DATA_DIRS"), share);
  env.insert(QStringLiteral("QV_TEST_PLAYERS"), players.Environment().value(QStringLiteral("QV_TEST_PLAYERS")));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(qEnvironmentVariable("QV_BENCH_PROGRAM", QStringLiteral(QV_PROGRAM_PATH)), {});
  if (!program.waitForStarted(10000)) qFatal("the program did not start");
  Screen screen(players.Display());
  QElapsedTimer wait;
  wait.start();
  xcb_window_t search = 0;
  while (!search && wait.elapsed() < kGiveUpMs) {
    Spin(50);
    search = screen.Find(QStringLiteral("歌詞検索 − Quavero"));
  }
  if (!search) qFatal("no search window");
  // The start-up has ended (the program answers its callers), and its windows are up.
  const auto started = [&] {
    QDBusMessage call = benchfigures::SuiteCall(QStringLiteral("GetVersion"));
    call.setAutoStartService(false);
    return bus.Connection().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
  };
  while (!started() && wait.elapsed() < kGiveUpMs) Spin(50);
  while (!screen.Find(QStringLiteral("Quavero")) && wait.elapsed() < kGiveUpMs) Spin(50);
  Spin(500);
  screen.Drop();
  QProcess click;
  QProcessEnvironment clickEnv = QProcessEnvironment::systemEnvironment();
  clickEnv.insert(QStringLiteral("DISPLAY"), players.Display());
  click.setProcessEnvironment(clickEnv);
  QElapsedTimer clock;
  clock.start();
  click.start(QStringLiteral("xdotool"),
              {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(search), QStringLiteral("60"),
               QStringLiteral("34"), QStringLiteral("click"), QStringLiteral("1")});
  const double word = screen.UntilMapped(clock, {QString::fromUtf8(c.box), QStringLiteral("が起動していません")});
  std::fprintf(stderr, "  %s: %.0f ms\n", c.name, word);  // each run as it comes
  click.waitForFinished(10000);
  program.kill();
  program.waitForFinished(10000);
  players.EndAll();
  return word;
}

// The player's own time, as the desktop entry starts it in the same home: VLC to its end, mpv to its
// window shown.
double Floor(const Case& c) {
  testsupport::RealPlayers players;
  if (!players.Have({QString::fromLatin1(c.entry)})) qFatal("%s", qPrintable(players.Missing()));
  QDir().mkpath(players.Home() + QStringLiteral("/.config/mpv"));
  {
    QFile conf(players.Home() + QStringLiteral("/.config/mpv/mpv.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(c.mpvConf);
  }
  Screen screen(players.Display());
  const bool vlc = QByteArray(c.entry) == "vlc";
  QElapsedTimer clock;
  clock.start();
  QProcess* run = vlc ? players.Run(QStringLiteral("/usr/bin/vlc"), {QStringLiteral("--started-from-file")})
                      : players.Run(QStringLiteral("mpv"),
                                    {QStringLiteral("--player-operation-mode=pseudo-gui"), QStringLiteral("--")});
  double took = -1;
  if (vlc) {
    run->waitForFinished(int(kGiveUpMs));
    took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  } else {
    // Its window may take its name only after it is mapped: the first shown window that bears it.
    while (!screen.Find(QStringLiteral("mpv"), true) && clock.elapsed() < kGiveUpMs) usleep(500);
    took = clock.elapsed() < kGiveUpMs ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1;
  }
  players.EndAll();
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
  const Case all[] = {
      {"VLC started as root: quits at once", "vlc", "ao=null\n", "を起動できませんでした"},
      {"mpv without mpv-mpris: never comes", "mpv", "ao=null\nload-scripts=no\n", "と連携できません"},
  };
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%-40s %26s %26s\n", "case", "click to the word, ms", "the player's own, ms");
  for (const Case& c : all) {
    if (qEnvironmentVariableIsSet("QV_BENCH_ONLY") && !QByteArray(c.entry).startsWith(qgetenv("QV_BENCH_ONLY")))
      continue;
    if (QByteArray(c.entry) == "vlc" && ::getuid() != 0) {
      std::printf("%-40s %26s\n", c.name, "(only as root)");
      continue;
    }
    std::vector<double> words, floors;
    for (int i = 0; i < runs; ++i) {
      words.push_back(Click(c));
      floors.push_back(Floor(c));
    }
    std::printf("%-40s %26s %26s\n", c.name, qPrintable(benchfigures::Spread(words)),
                qPrintable(benchfigures::Spread(floors)));
    std::fflush(stdout);
  }
  return 0;
}
