/*
 * Runs the modal dialog that switches external software support on or off and copies a command
 * line for it to the clipboard. The constructor builds the controls, then loads the preference
 * into them; from then on the check box writes each change straight back and enables or disables
 * the copy controls. Controls are found by object name, not held in members, so they have to exist
 * before any accessor is called. The two folders come from replaceable functions shared by all
 * instances. Closing destroys the dialog, and the next request for the instance makes a new one.
 */
#include "ui/prefs/winExternalSetup.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <string_view>

#include "platform/DefaultFonts.h"
#include "prefs/PrefKeys.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/NilObjectException.h"
#include "util/modMsg.h"

// Becomes null by itself when the dialog is deleted, which is how instance() knows to make
// another.
QPointer<winExternalSetup> winExternalSetup::current;
// Both defaults return an empty path, so until they are replaced the copy button ends in an error
// message.
std::function<QString()> winExternalSetup::ExtensionsFolder = [] { return QString(); };
std::function<QString()> winExternalSetup::CurrentFolder = [] { return QString(); };

namespace {

// A null word marks a mode that adds no arguments; placeholders is read only when word is set.
struct Mode {
  const char* caption;
  const char* word;
  const char* placeholders;
};

// The order is that of the combo box rows, and the copy handler uses the row number as index here,
// so a mode can be added or moved in this one place.
const Mode kModes[] = {
    {"曲名＋歌手名", "multi", "\"[title]\" \"[artist]\""},
    {"曲名", "title", "\"[title]\""},
    {"歌手名", "artist", "\"[artist]\""},
    {"歌い出し", "lyrics", "\"[lyrics]\""},
    {"テレビ番組名", "tv", "\"[tv]\""},
    {"起動する", nullptr, nullptr},
};

// The font size is in pixels, like the fixed places, so text and boxes keep their proportions. The
// window owns the control.
template <typename T>
T* Make(QWidget* window, std::string_view name, QRect place) {
  auto* control = new T(window);
  control->setObjectName(QLatin1String(name.data(), qsizetype(name.size())));
  QFont font = control->font();
  font.setFamily(platform::DefaultFont());
  font.setPixelSize(12);
  control->setFont(font);
  control->setGeometry(place);
  return control;
}

// Never returns null: a missing name or a control of another type throws, with the name in the
// message.
template <typename T>
T* Find(const QWidget* window, std::string_view name) {
  const QLatin1String text(name.data(), qsizetype(name.size()));
  auto* control = window->findChild<T*>(text);
  if (!control) throw NilObjectException(QStringLiteral("winExternalSetup.") + text);
  return control;
}

}  // namespace

// The pointer is good only until the dialog closes; ask again instead of keeping it.
winExternalSetup* winExternalSetup::instance() {
  if (!current) current = new winExternalSetup;
  return current;
}

// The order of the last two calls matters, since loading the preference looks up the controls just
// created.
winExternalSetup::winExternalSetup() : QDialog(nullptr) {
  setWindowTitle(QStringLiteral("外部ソフトウェアの設定..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(425, 175);
  CreateControls();
  external_enabled_Open();
}

// The names given here have to match those in the accessors below, or these throw.
void winExternalSetup::CreateControls() {
  auto* box = Make<QCheckBox>(this, modPrefs::KeyName(modPrefs::Key::external_enabled), QRect(20, 61, 203, 20));
  box->setText(QStringLiteral("外部ソフトウェアを使用する"));
  auto* notice = Make<QLabel>(this, "STExternalNotice", QRect(20, 14, 385, 35));
  notice->setText(
      QStringLiteral("外部ソフトウェアとの連携機能を設定します。\n"
                     "設定方法については、外部ソフトウェアのマニュアルをご参照ください。"));
  notice->setWordWrap(true);
  notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* copyLabel = Make<QLabel>(this, "STExternalCopy", QRect(50, 93, 120, 20));
  copyLabel->setText(QStringLiteral("設定パスをコピー："));
  copyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* modes = Make<QComboBox>(this, "ExCopySelection", QRect(182, 90, 121, 20));
  for (const Mode& mode : kModes) modes->addItem(QString::fromUtf8(mode.caption));
  modes->setCurrentIndex(0);
  auto* copy = Make<QPushButton>(this, "ExCopyBtn", QRect(315, 90, 63, 20));
  copy->setText(QStringLiteral("コピー"));
  // Keeps Return for the OK button even while this one has the focus.
  copy->setAutoDefault(false);
  auto* close = Make<QPushButton>(this, "CloseBtn", QRect(325, 135, 80, 20));
  close->setText(QStringLiteral("OK"));
  close->setDefault(true);
  setTabOrder(box, notice);
  setTabOrder(modes, copy);
  setTabOrder(copy, close);
  connect(box, &QCheckBox::toggled, this, &winExternalSetup::external_enabled_Action);
  connect(copy, &QPushButton::clicked, this, &winExternalSetup::ExCopyBtn_Action);
  connect(close, &QPushButton::clicked, this, &winExternalSetup::CloseBtn_Action);
}

// Blocks until the dialog is closed. As it is set to delete itself on closing, the object is gone
// when exec() returns, so no member may be used after that call.
void winExternalSetup::ShowModal() {
  exec();
}

QCheckBox* winExternalSetup::external_enabled() const {
  return Find<QCheckBox>(this, modPrefs::KeyName(modPrefs::Key::external_enabled));
}
QLabel* winExternalSetup::STExternalNotice() const {
  return Find<QLabel>(this, "STExternalNotice");
}
QLabel* winExternalSetup::STExternalCopy() const {
  return Find<QLabel>(this, "STExternalCopy");
}
QComboBox* winExternalSetup::ExCopySelection() const {
  return Find<QComboBox>(this, "ExCopySelection");
}
QPushButton* winExternalSetup::ExCopyBtn() const {
  return Find<QPushButton>(this, "ExCopyBtn");
}
QPushButton* winExternalSetup::CloseBtn() const {
  return Find<QPushButton>(this, "CloseBtn");
}

void winExternalSetup::external_enabled_Open() {
  const bool on = modPrefs::external_enabled;
  // Set before its handler could store anything: opening changes no preference.
  const QSignalBlocker quiet(external_enabled());
  external_enabled()->setChecked(on);
  // The blocked signal keeps the toggle handler from running, so the dependent controls are set
  // here too.
  STExternalCopy()->setEnabled(on);
  ExCopySelection()->setEnabled(on);
  ExCopyBtn()->setEnabled(on);
}

// Takes effect at once; closing the dialog, by Escape too, does not undo it.
void winExternalSetup::external_enabled_Action() {
  const bool on = external_enabled()->isChecked();
  STExternalCopy()->setEnabled(on);
  ExCopySelection()->setEnabled(on);
  ExCopyBtn()->setEnabled(on);
  modPrefs::external_enabled = on;
}

// Each check that fails ends the call before the clipboard is touched, so its former content
// stays.
void winExternalSetup::ExCopyBtn_Action() {
  const QString extensions = ExtensionsFolder();
  if (extensions.isEmpty()) return modMsg::SimpleError(QStringLiteral("Extensions フォルダが得られませんでした。"));
  const QFileInfo host(QDir(extensions).filePath(QStringLiteral("wscript.exe")));
  if (!host.exists()) return modMsg::SimpleError(QStringLiteral("Windows Scripting Host が見つかりませんでした。"));
  const QString folder = CurrentFolder();
  if (folder.isEmpty()) return modMsg::SimpleError(QStringLiteral("現在のフォルダが取得できませんでした。"));
  const QFileInfo script(QDir(folder).filePath(QStringLiteral("ExtSupport.js")));
  if (!script.exists())
    return modMsg::SimpleError(QStringLiteral("外部ソフトウェアサポートが見つかりませんでした。"),
                               QStringLiteral("Quaveroを再インストールしてください。"));
  const qint64 row = ExCopySelection()->currentIndex();
  // The index is -1 when no row is selected; the upper bound guards the table access below.
  if (row < 0 || row >= qint64(std::size(kModes)))
    return DebugLog::Event(QStringLiteral("Error"), QStringLiteral("BUG: unexpected value!"));
  // The quotes keep a script path with blanks together as one argument.
  QString line = QDir::toNativeSeparators(host.absoluteFilePath()) + QStringLiteral(" \"") +
                 QDir::toNativeSeparators(script.absoluteFilePath()) + QLatin1Char('"');
  // Row 1 appends title "[title]" after a blank; the last row has no word and leaves just the two
  // paths. The placeholders are copied literally, not filled in here.
  if (const Mode& mode = kModes[row]; mode.word)
    line += QLatin1Char(' ') + QLatin1String(mode.word) + QLatin1Char(' ') + QLatin1String(mode.placeholders);
  QGuiApplication::clipboard()->setText(line);
  modMsg::SimpleNotification(QStringLiteral("設定パスをコピーしました。"));
}

void winExternalSetup::CloseBtn_Action() {
  // Ends the modal showing; the window goes with it.
  done(QDialog::Accepted);
}

// Calls done() by way of the button's handler, not the base reject(), so the result is Accepted
// here too.
void winExternalSetup::reject() {
  // Escape presses OK, the window's one button.
  CloseBtn_Action();
}
