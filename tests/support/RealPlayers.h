#pragma once

// The machine's own music players, run for a test as their users run them: from their unchanged desktop
// entries or their own command lines, in a home of the test's where they make no sound (null audio
// outputs, set in their own configuration files), on an X display of the test's own. Every process
// they start ends with the object. A test that needs a player the machine lacks skips, naming it:
//
//   testsupport::RealPlayers players;
//   if (!players.Have({"mpv"})) GTEST_SKIP() << players.Missing();
//   players.Mpv(true);
//   players.UseAsOwnEnvironment(bus.Address());  // players the code under test starts get these

#include <sys/types.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace testsupport {

class RealPlayers {
 public:
  RealPlayers();
  ~RealPlayers();
  RealPlayers(const RealPlayers&) = delete;
  RealPlayers& operator=(const RealPlayers&) = delete;

  // Whether each program is installed and the display is up; else Missing() says what is not.
  bool Have(const QStringList& programs);
  QString Missing() const { return missing_; }

  QString Home() const { return home_.path(); }
  QString Display() const { return display_; }
  // The environment the players get: the test's own with the players' home, the display, no platform
  // of Qt's offscreen kind, and the marker by which their processes are found and ended.
  QProcessEnvironment Environment() const;
  // Puts the players' home, display, bus (`busAddress`) and marker into the test process's own environment
  // while the object lives, so that the players the code under test starts get them.
  void UseAsOwnEnvironment(const QString& busAddress);

  // mpv with null audio; without `mpris`, it loads none of its scripts, as without mpv-mpris.
  void Mpv(bool mpris);
  // VLC with the dummy audio output, as a user who ticked its "D-Bus control interface": it holds a
  // name of its own and one for its instance, on two connections.
  void Vlc(const QString& home);
  // The machine's desktop entry `name`, copied unchanged into `folder`.
  static bool CopyEntry(const QString& name, const QString& folder);
  // The name that entry gives its player in the desktop's language now ("VLC media player").
  static QString Title(const QString& name);

  // A user other than root for a player that refuses root: a system user, made once, when this runs as
  // root; none otherwise (the test's own user runs it). Its home for players lies in the test's home.
  struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
  };
  std::optional<User> OtherUser();
  // Starts `program` with `arguments` in the players' environment, as `user` where one is given; its
  // output is kept.
  QProcess* Run(const QString& program, const QStringList& arguments, const std::optional<User>& user = {},
                const QProcessEnvironment& extra = {});

  // Whether a process that carries the marker runs (a player started, or one it started).
  bool AnyRunning() const;
  // Ends every process that carries the marker.
  void EndAll();

 private:
  QTemporaryDir home_;
  QString marker_;
  QString display_;
  QProcess xvfb_;
  QString missing_;
  QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;  // the test's own environment, to put back
  QList<std::shared_ptr<QProcess>> runs_;
};

}  // namespace testsupport
