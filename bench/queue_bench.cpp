// The program itself, started in a temporary home on a private session bus and driven by D-Bus as a
// script drives it, against the HTTP fixture server on loopback, side by side with bare curl fetches
// of the same documents:
//   - an address of a two-document site to its lyrics shown, against two curl runs, and of a one-document
//     site, against one;
//   - a keyword search (the anime-song engine) to its winner's lyrics shown, against a curl run for the
//     search and one for the winner's page (the first search after the start apart), and the same with a
//     result page of 1,000 hits in about 300 KB, and of 10,000 hits in about 3 MB; the English site's
//     result page of 10,000 rows with references in every row, in a program of its own, whose first,
//     second and tenth search are also given apart;
//   - the first search after the start, sent when the program first answers, or a set time later
//     (QV_BENCH_FIRST_DELAY_MS, BM_FirstSearch: a new program each run);
//   - the program's resident memory once it has done each of those once, and around ten searches of the
//     English site's big page, with references and without (BM_BigPageMemory: a new program each);
//   - how long a bus call waits for its answer while a page whose lyrics are one 1 MB line of words, or
//     one word of 32 Ki or 1 Mi letters, is shown.
// Each curl is started as a shell script starts it, in rounds alternating with the program's.
// The program's figure is taken when its bus suite says the lyrics are ready (asked every 2 ms) after the
// server has answered the last document, so a download that has not started yet cannot pass for done.
//
//   ./scripts/build --bench
//   QT_QPA_PLATFORM=offscreen build-bench/bench/queue_bench
// QV_BENCH_ROUNDS sets the alternating rounds (15), QV_BENCH_CASES the cases (all). bench/figures.py runs it several
// times and reports medians over the runs with their spread. QV_BENCH_PROGRAM names another build of the program to
// measure (an older one, say).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

#include "BenchFigures.h"
#include "prefs/modPrefs.h"
#include "support/HttpFixtureServer.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace {

using benchfigures::Median;

QByteArray ReadFixture(const char* path) {
  QFile f(QStringLiteral(QV_FIXTURES_DIR "/") + QString::fromUtf8(path));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", path);
  return f.readAll();
}

const QString kTwoDocuments = QStringLiteral("http://www.listen.co.jp/store/artword_1234_56789.htm");
const QString kOneDocument = QStringLiteral("http://www.kasi-time.com/item-12345.html");

// A session bus of the benchmark's own, so that nothing else on the machine answers or interferes.
struct Bus {
  Bus() {
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + dir.path()});
    if (!daemon.waitForStarted(5000)) qFatal("no dbus-daemon");
    while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    if (!Connection().isConnected()) qFatal("cannot connect to the private bus");
  }
  ~Bus() {
    QDBusConnection::disconnectFromBus(Name());
    daemon.terminate();
    daemon.waitForFinished(5000);
  }
  // A name of its own: a connection of another program's bus under the same name would be taken instead.
  QString Name() const { return QStringLiteral("bench-bus-") + dir.path(); }
  QDBusConnection Connection() const { return QDBusConnection::connectToBus(address, Name()); }
  QString Address() const { return address; }
  QTemporaryDir dir;
  QProcess daemon;
  QString address;
};

// The engine a program searches with: the maker's anime-song service, or the English lyrics site, whose
// result page of 10,000 rows (about 3 MB in ISO-8859-1) is the big page of the English case.
enum class Engine { AnimeSong, English };

// An English result page of `rows` rows, the one that matches last ("Huge" by "ABC", or "Bare" without
// references) addressed to `winner`; with `references`, its rows carry them as the site's own do: blanks
// between fields, "&amp;" in titles and a numeric reference.
QByteArray EnglishPage(int rows, const QByteArray& winner, bool references) {
  QByteArray page = "<html><body><table><tr><td><table cellpadding=2 cellspacing=0 border=0 width=\"100%\">\n";
  const QByteArray blank = references ? "&nbsp;" : " ";
  const auto row = [&](const QByteArray& href, const QByteArray& title, const QByteArray& artist) {
    page += "<tr><td><a href=\"" + href + "\"><b>" + title + "</b></a>" + blank +
            "</td></tr>\n<tr><td>Artist:" + blank + "<a href=\"/artist/" + artist.toLower().replace(' ', '_') + "/\">" +
            artist + "</a></td></tr>\n<tr><td>Album:" + blank + "<a href=\"/album/1/\">First Album" +
            (references ? " &#8217;99" : " '99") + "</a></td></tr><tr><td><br></td></tr>\n";
  };
  for (int i = 0; i < rows - 1; ++i) {
    const QByteArray n = QByteArray::number(i);
    row("/display/" + n + "/Band/Many_Days.html",
        "Many Days of Rain " + QByteArray(references ? "&amp;" : "and") + " the Quiet Town " + n,
        "The Long Named Orchestra " + n);
  }
  row(winner, references ? "Huge" : "Bare", "ABC");
  return page + "</table></td><td width=\"160\">side</td></tr></table></body></html>";
}

struct Program {
  explicit Program(Engine engine = Engine::AnimeSong) {
    using testsupport::HttpReply;
    server.Route("/store/artword_1234_56789.htm",
                 HttpReply::Page(ReadFixture("sites/listenjapan/page.html"), "text/html; charset=shift_jis"));
    server.Route("/store/artistWordDetail.aspx",
                 HttpReply::Page(ReadFixture("sites/listenjapan/lyrics.html"), "text/html; charset=shift_jis"));
    // A search for "Many" is answered with 1,000 hits in about 300 KB, the one that matches last.
    const QByteArray one = "<TITLE>Rain</TITLE><ARTIST>" + QStringLiteral("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                           server.Url(QStringLiteral("/rain.html")).toUtf8() + "</URL><!-- Result -->";
    QByteArray many;
    for (int i = 0; i < 999; ++i) {
      const QByteArray n = QByteArray::number(i);
      many += "<TITLE>Many Days of Rain over the Quiet Town " + n + "</TITLE><ARTIST>" +
              QStringLiteral("歌：").toUtf8() + "The Long Named Orchestra " + n + "</ARTIST><WRITER>Writer " + n +
              "</WRITER><COMPOSER>Composer " + n + "</COMPOSER><LYRICS>the rain falls on the quiet town " + n +
              "</LYRICS><ANIME>Series " + n + "</ANIME><URL>" +
              server.Url(QStringLiteral("/rows/") + QString::number(i) + QStringLiteral(".html")).toUtf8() +
              "</URL><!-- Result -->";
    }
    many += "<TITLE>Many</TITLE><ARTIST>" + QStringLiteral("歌：").toUtf8() + "ABC</ARTIST><URL>" +
            server.Url(QStringLiteral("/many.html")).toUtf8() + "</URL><!-- Result -->";
    manyBytes = many.size();
    // "Huge": the same rows ten times over, about 3 MB, the one that matches last.
    QByteArray huge = many.left(many.lastIndexOf("<TITLE>Many</TITLE>")).repeated(10);
    huge += "<TITLE>Huge</TITLE><ARTIST>" + QStringLiteral("歌：").toUtf8() + "ABC</ARTIST><URL>" +
            server.Url(QStringLiteral("/many.html")).toUtf8() + "</URL><!-- Result -->";
    hugeBytes = huge.size();
    server.Route("/quavero/2.3/search", [one, many, huge](const testsupport::HttpRequest& r) {
      return HttpReply::Page(r.Path().contains("Huge") ? huge : r.Path().contains("Many") ? many : one);
    });
    // "Huge" on the English site: 10,000 rows in about 3 MB, with references as the site writes them;
    // "Bare": the same without any.
    const QByteArray englishHuge = EnglishPage(10000, server.Url(QStringLiteral("/many.html")).toUtf8(), true);
    const QByteArray englishBare = EnglishPage(10000, server.Url(QStringLiteral("/many.html")).toUtf8(), false);
    englishHugeBytes = englishHuge.size();
    server.Route("/", [englishHuge, englishBare](const testsupport::HttpRequest& r) {
      return HttpReply::Page(r.Path().contains("word=Huge")   ? englishHuge
                             : r.Path().contains("word=Bare") ? englishBare
                                                              : QByteArray("No songs in our database matched"),
                             "text/html; charset=iso-8859-1");
    });
    server.Route("/many.html", HttpReply::Page("<html><head><title>Many</title></head><body><div>many days<br>"
                                               "of rain</div></body></html>"));
    server.Route("/item-12345.html", HttpReply::Page(ReadFixture("sites/kashitime/page.html")));
    server.Route("/rain.html", HttpReply::Page("<html><head><title>Rain</title></head><body><div>rain falls<br>"
                                               "on the town</div></body></html>"));
    server.Route("/long.html",
                 HttpReply::Page("<html><head><title>Long</title></head><body><div>" +
                                 QByteArray("words without end ").repeated(58255) + "</div></body></html>"));
    for (const int letters : {32 * 1024, 1024 * 1024})
      server.Route("/word" + QByteArray::number(letters) + ".html",
                   HttpReply::Page("<html><head><title>Word</title></head><body><div>" +
                                   QByteArray("x").repeated(letters) + "</div></body></html>"));

    // A user past the agreement and the tutorial, with the sites reached through the fixture server.
    modVersion::Initialize();
    modPrefs::ResetToStaticDefaults();
    modPrefs::system_environment = QStringLiteral("Linux");
    modPrefs::system_licence = true;
    modPrefs::system_version = modVersion::IVersion();
    modPrefs::system_firstRun = false;
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = server.Port();
    modPrefs::search_useMirel = engine == Engine::AnimeSong;
    modPrefs::search_useLyricsSearchEngine = engine == Engine::English;
    modPrefs::search_useExtraEngine = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;
    const QString config = home.filePath(QStringLiteral(".config/Quavero/Quavero"));
    QDir().mkpath(config);
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(config + QStringLiteral("/preferences.quavero"), modPrefs::GeneratePrefsData().toUtf8());
    Write(home.filePath(QStringLiteral("services.ini")),
          "[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "http_proxy", "https_proxy"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUAVERO_SERVICES"), home.filePath(QStringLiteral("services.ini")));
    const QByteArray other = qgetenv("QV_BENCH_PROGRAM");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(other.isEmpty() ? QStringLiteral(QV_PROGRAM_PATH) : QString::fromLocal8Bit(other), {});
    QElapsedTimer started;
    started.start();
    while (Call(QStringLiteral("GetVersion")).type() != QDBusMessage::ReplyMessage) {
      if (started.elapsed() > 60000) qFatal("the program did not start");
      Spin(1);
    }
    firstAnswer.start();
  }
  ~Program() {
    process.terminate();
    if (!process.waitForFinished(20000)) process.kill();
  }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
  }
  // The fixture server answers from this thread's event loop. While a program's memory is watched, its
  // resident memory is read at least every 2 ms meanwhile, its highest kept.
  static void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(ms, 2));
      if (watched) watched->highestMB = std::max(watched->highestMB, watched->ResidentMB());
    } while (t.elapsed() < ms);
  }
  static inline Program* watched = nullptr;
  double highestMB = 0;  // the highest resident memory read while watched
  QDBusMessage Call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("app.quavero.Quavero"), QStringLiteral("/app/quavero/Quavero"),
                                       QStringLiteral("app.quavero.Quavero1"), method);
    m.setArguments(arguments);
    return bus.Connection().call(m, QDBus::Block, 30000);
  }
  bool Ready() {
    const QDBusMessage reply = Call(QStringLiteral("IsLyricsReady"));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
  }
  // The program's resident memory now.
  double ResidentMB() const { return benchfigures::StatusKb(process.processId(), "VmRSS:") / 1024; }
  qsizetype Requests(const QByteArray& pathStart) const {
    qsizetype n = 0;
    for (const testsupport::HttpRequest& r : server.Requests()) n += r.Path().startsWith(pathStart);
    return n;
  }
  // Sends the request, waits for the server to have answered `lastDocument` once more, then for the
  // lyrics to be ready.
  void RunToShown(const QString& method, const QVariantList& arguments, const QByteArray& lastDocument) {
    const qsizetype before = Requests(lastDocument);
    if (Call(method, arguments).type() != QDBusMessage::ReplyMessage) qFatal("refused");
    QElapsedTimer t;
    t.start();
    while (Requests(lastDocument) == before || !Ready()) {
      if (t.elapsed() > 30000) qFatal("no lyrics within 30 s (%s %s)", qPrintable(method), lastDocument.constData());
      Spin(1);
    }
  }

  testsupport::HttpFixtureServer server;
  qsizetype manyBytes = 0;
  qsizetype hugeBytes = 0;
  qsizetype englishHugeBytes = 0;
  QElapsedTimer firstAnswer;  // since the program's first answer on the bus
  Bus bus;
  QTemporaryDir home;
  QProcess process;
};

// The program, given its first second after the window appears before the first search, as a user
// gives it; the first search sent at once is BM_FirstSearch's.
Program& Shared() {
  static Program program;
  static const bool settled = [] {
    Program::Spin(1000);
    return true;
  }();
  (void)settled;
  return program;
}

// A program searching the English site alone, given its first second as Shared's is.
Program& English() {
  static Program program(Engine::English);
  static const bool settled = [] {
    Program::Spin(1000);
    return true;
  }();
  (void)settled;
  return program;
}

// One curl run as a bare fetch, started as a shell script starts it (`sh -c 'curl -s …'`, spawned
// without copying this process the way QProcess does), through the proxy like the program's own.
void Curl(const Program& p, const QString& url) {
  const QByteArray command =
      "curl -s -o /dev/null -x '" + p.server.Url(QString()).toUtf8() + "' -- '" + url.toUtf8() + "'";
  char sh[] = "sh";
  char dashC[] = "-c";
  char* argv[] = {sh, dashC, const_cast<char*>(command.constData()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) qFatal("no sh");
  // The fixture server answers from this event loop, so it runs while curl does.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) Program::Spin(1);
}

double TimedMs(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return t.nsecsElapsed() / 1e6;
}

// One case: the program's run and its bare fetches, each round's figures, their medians and the median
// of each round's ratio.
struct Case {
  Case(std::function<void()> programRun, std::function<void()> bareRun)
      : program(std::move(programRun)), bare(std::move(bareRun)) {}
  std::function<void()> program, bare;
  std::vector<double> programMs, bareMs, ratio;
  void Round() {
    const double p = TimedMs(program);
    const double b = TimedMs(bare);
    programMs.push_back(p);
    bareMs.push_back(b);
    ratio.push_back(p / b);
  }
  void Report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_ms"] = Median(programMs);
    state.counters[name + "_bare_curls_ms"] = Median(bareMs);
    state.counters[name + "_x_bare"] = Median(ratio);
  }
  // The figures of one round alone (0 for the first).
  void ReportRound(benchmark::State& state, const std::string& name, size_t round) const {
    if (round >= programMs.size()) return;
    state.counters[name + "_ms"] = programMs[round];
    state.counters[name + "_bare_curls_ms"] = bareMs[round];
    state.counters[name + "_x_bare"] = ratio[round];
  }
};

// The program and its bare fetches in alternation, round after round (QV_BENCH_ROUNDS, 15), so that both
// meet the same load: medians of each, and the median of each round's ratio. The program's first search
// after its start is its first round's, reported apart.
void BM_ProgramAgainstBareCurls(benchmark::State& state) {
  Program& p = Shared();
  const int rounds =
      qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QV_BENCH_ROUNDS") : 15;
  const QVariantList keywords{QStringLiteral("Rain"), QStringLiteral("ABC"), QString(), QString()};
  const QVariantList manyKeywords{QStringLiteral("Many"), QStringLiteral("ABC"), QString(), QString()};
  Case search{[&] { p.RunToShown(QStringLiteral("Search"), keywords, "/rain.html"); },
              [&] {
                Curl(p, p.server.Url(QStringLiteral("/quavero/2.3/search?title=Rain&artist=ABC")));
                Curl(p, p.server.Url(QStringLiteral("/rain.html")));
              }};
  Case manyHits{[&] { p.RunToShown(QStringLiteral("Search"), manyKeywords, "/many.html"); },
                [&] {
                  Curl(p, p.server.Url(QStringLiteral("/quavero/2.3/search?title=Many&artist=ABC")));
                  Curl(p, p.server.Url(QStringLiteral("/many.html")));
                }};
  const QVariantList hugeKeywords{QStringLiteral("Huge"), QStringLiteral("ABC"), QString(), QString()};
  Case hugeHits{[&] { p.RunToShown(QStringLiteral("Search"), hugeKeywords, "/many.html"); },
                [&] {
                  Curl(p, p.server.Url(QStringLiteral("/quavero/2.3/search?title=Huge&artist=ABC")));
                  Curl(p, p.server.Url(QStringLiteral("/many.html")));
                }};
  Program& e = English();
  const QVariantList englishKeywords{QStringLiteral("Huge"), QStringLiteral("ABC"), QString(), QString()};
  Case englishHuge{[&] { e.RunToShown(QStringLiteral("Search"), englishKeywords, "/many.html"); },
                   [&] {
                     Curl(e, QStringLiteral("http://search.lyrics.astraweb.com/?word=Huge+ABC&0"));
                     Curl(e, e.server.Url(QStringLiteral("/many.html")));
                   }};
  Case two{[&] { p.RunToShown(QStringLiteral("QueueDownload"), {kTwoDocuments}, "/store/artistWordDetail.aspx"); },
           [&] {
             Curl(p, kTwoDocuments);
             Curl(p, QStringLiteral("http://www.listen.co.jp/store/artistWordDetail.aspx?aid=1234&wid=56789"));
           }};
  Case oneDocument{[&] { p.RunToShown(QStringLiteral("QueueDownload"), {kOneDocument}, "/item-12345.html"); },
                   [&] { Curl(p, kOneDocument); }};
  // QV_BENCH_CASES names the cases to run ("one_document,two_documents"), every one unless set: a profile
  // of one case then holds that case alone.
  const QStringList only = qEnvironmentVariable("QV_BENCH_CASES").split(u',', Qt::SkipEmptyParts);
  const auto runs = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      if (runs("search")) search.Round();
      if (round == 0 && !search.programMs.empty()) {
        state.counters["first_search_ms"] = search.programMs.front();
        state.counters["first_search_bare_curls_ms"] = search.bareMs.front();
        state.counters["first_search_x_bare"] = search.ratio.front();
      }
      if (runs("search_1000_hits")) manyHits.Round();
      if (runs("search_10000_hits")) hugeHits.Round();
      if (runs("search_10000_hits_english")) englishHuge.Round();
      if (runs("two_documents")) two.Round();
      if (runs("one_document")) oneDocument.Round();
      if (round == 0) state.counters["rss_after_first_round_MB"] = p.ResidentMB();
    }
    state.SetIterationTime(Median(two.programMs.empty() ? oneDocument.programMs : two.programMs) / 1000);
  }
  search.Report(state, "search");
  manyHits.Report(state, "search_1000_hits");
  state.counters["search_1000_hits_page_kb"] = double(p.manyBytes) / 1024;
  hugeHits.Report(state, "search_10000_hits");
  state.counters["search_10000_hits_page_kb"] = double(p.hugeBytes) / 1024;
  englishHuge.Report(state, "search_10000_hits_english");
  // Its program makes no other search: the first round's is the first in the program, and so on.
  englishHuge.ReportRound(state, "search_10000_hits_english_first", 0);
  englishHuge.ReportRound(state, "search_10000_hits_english_second", 1);
  englishHuge.ReportRound(state, "search_10000_hits_english_tenth", 9);
  state.counters["search_10000_hits_english_page_kb"] = double(e.englishHugeBytes) / 1024;
  two.Report(state, "two_documents");
  oneDocument.Report(state, "one_document");
}
BENCHMARK(BM_ProgramAgainstBareCurls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first search of a program just started, sent QV_BENCH_FIRST_DELAY_MS (0: at once) after its first
// answer on the bus, against its two bare curls run right after. Run it alone, one run a program:
//   queue_bench --benchmark_filter=FirstSearch
void BM_FirstSearch(benchmark::State& state) {
  static Program p;
  const int delay = qEnvironmentVariableIntValue("QV_BENCH_FIRST_DELAY_MS");
  const QVariantList keywords{QStringLiteral("Rain"), QStringLiteral("ABC"), QString(), QString()};
  for (auto _ : state) {
    if (delay > p.firstAnswer.elapsed()) Program::Spin(delay - int(p.firstAnswer.elapsed()));
    const double sentAt = p.firstAnswer.nsecsElapsed() / 1e6;
    const qint64 pid = p.process.processId();
    // The program's own CPU time for the search beside the time on the clock, and the same for a later
    // search once the warm-up is over: what the first search pays for being first.
    auto search = [&](double& cpuMs) {
      const double before = benchfigures::CpuMs(pid);
      const double ms = TimedMs([&] { p.RunToShown(QStringLiteral("Search"), keywords, "/rain.html"); });
      cpuMs = benchfigures::CpuMs(pid) - before;
      return ms;
    };
    double cpu = 0, laterCpu = 0;
    const double program = search(cpu);
    const double bare = TimedMs([&] {
      Curl(p, p.server.Url(QStringLiteral("/quavero/2.3/search?title=Rain&artist=ABC")));
      Curl(p, p.server.Url(QStringLiteral("/rain.html")));
    });
    Program::Spin(2000);
    search(laterCpu);
    state.SetIterationTime(program / 1000);
    state.counters["sent_after_first_answer_ms"] = sentAt;
    state.counters["first_search_ms"] = program;
    state.counters["first_search_bare_curls_ms"] = bare;
    state.counters["first_search_x_bare"] = program / bare;
    state.counters["first_search_cpu_ms"] = cpu;
    state.counters["later_search_cpu_ms"] = laterCpu;
  }
}
BENCHMARK(BM_FirstSearch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new program (given its first second) searching the English site for a result page of 10,000 rows
// (references 1: with them as the site writes them; 0: without any), ten times a second apart, as a
// user searches one song after another: its resident memory before, its peak (since the start) once the
// first, the second and the tenth search's lyrics are shown, both the kernel's high-water mark and the
// highest of readings every 2 ms from the first search on, each one's time, the first one's CPU time,
// and its resident memory 3 s and 8 s after the last, once it has gone a while without a search.
void BM_BigPageMemory(benchmark::State& state) {
  Program p(Engine::English);
  const QVariantList keywords{state.range(0) ? QStringLiteral("Huge") : QStringLiteral("Bare"), QStringLiteral("ABC"),
                              QString(), QString()};
  const qint64 pid = p.process.processId();
  const auto peak = [pid] { return benchfigures::StatusKb(pid, "VmHWM:") / 1024; };
  // The kernel's high-water mark is brought up to date only now and then, and memory handed back between
  // (pages given up by madvise) can leave it behind a peak; the readings every 2 ms see that too.
  Program::watched = &p;
  const auto sampled = [&p] { return std::max(p.highestMB, p.ResidentMB()); };
  const auto search = [&] { return TimedMs([&] { p.RunToShown(QStringLiteral("Search"), keywords, "/many.html"); }); };
  for (auto _ : state) {
    Program::Spin(1000);
    state.counters["rss_before_MB"] = p.ResidentMB();
    const double cpuBefore = benchfigures::CpuMs(pid);
    state.counters["search_ms"] = search();
    state.counters["search_cpu_ms"] = benchfigures::CpuMs(pid) - cpuBefore;
    state.counters["peak_MB"] = peak();
    state.counters["sampled_peak_MB"] = sampled();
    for (int n = 2; n <= 10; ++n) {
      Program::Spin(1000);
      const double ms = search();
      if (n == 2) {
        state.counters["second_search_ms"] = ms;
        state.counters["peak_after_second_MB"] = peak();
        state.counters["sampled_peak_after_second_MB"] = sampled();
      }
      if (n == 10) state.counters["tenth_search_ms"] = ms;
    }
    state.counters["peak_after_tenth_MB"] = peak();
    state.counters["sampled_peak_after_tenth_MB"] = sampled();
    Program::Spin(3000);
    state.counters["rss_after_MB"] = p.ResidentMB();
    Program::Spin(5000);
    state.counters["rss_idle_MB"] = p.ResidentMB();
  }
  Program::watched = nullptr;
}
BENCHMARK(BM_BigPageMemory)->ArgName("references")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// From queueing the page until a second after its lyrics are shown, the longest wait for the answer
// of a bus call made every 10 ms. Pages: 0, one 1 MB line of words; 1 and 2, one word of 32 Ki and of
// 1 Mi letters.
void BM_Program_LongestBusWait(benchmark::State& state) {
  Program& p = Shared();
  const QByteArray page = state.range(0) == 0   ? QByteArray("/long.html")
                          : state.range(0) == 1 ? "/word" + QByteArray::number(32 * 1024) + ".html"
                                                : "/word" + QByteArray::number(1024 * 1024) + ".html";
  qint64 longest = 0;
  for (auto _ : state) {
    const qsizetype before = p.Requests(page);
    p.Call(QStringLiteral("QueueDownload"), {p.server.Url(QString::fromLatin1(page))});
    QElapsedTimer total;
    total.start();
    qint64 shownAt = -1;
    while (shownAt < 0 || total.elapsed() < shownAt + 1000) {
      if (total.elapsed() > 60000) qFatal("no lyrics within 60 s");
      QElapsedTimer call;
      call.start();
      const bool ready = p.Ready();
      longest = std::max(longest, call.elapsed());
      if (shownAt < 0 && ready && p.Requests(page) > before) shownAt = total.elapsed();
      Program::Spin(10);
    }
  }
  state.counters["longest_wait_ms"] = double(longest);
}
BENCHMARK(BM_Program_LongestBusWait)
    ->ArgName("page")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  modStr::Initialize();
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
