#include "util/modMsg.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <algorithm>
#include <utility>

#include "platform/FrontWindow.h"
#include "util/DebugLog.h"
#include "util/QtMessagePresenter.h"
#include "util/modMsg_dialog.h"
#include "util/modStr.h"

namespace modMsg {

namespace {

Presenter* gPresenter = nullptr;
Host* gHost = nullptr;
std::function<void(const QString&)> gStatusLine;
// The causes whose box is open now.
QSet<QString> gOpenCauses;

// What the boxes are told before the program has installed its host.
class NoHost final : public Host {
 public:
  bool BringsProgramForward() const override { return false; }
  bool IsLatestVersion() const override { return true; }
  QString PlayerName() const override { return QString(); }
  QString PlayerScriptsCaption() const override { return QString(); }
  void StartPlayer() override {}
};

Presenter& CurrentPresenter() {
  static QtMessagePresenter qtPresenter;
  return gPresenter ? *gPresenter : qtPresenter;
}

// The box's one text: the message, then an empty line and the explanation when there is one.
QString PlainText(const QString& message, const QString& explanation) {
  if (explanation.isEmpty()) return message;
  return message + modStr::NL + modStr::NL + explanation;
}

qint64 ShowPlain(const QString& message, const QString& explanation, const QString& title, qint64 style) {
  PlainBox box;
  box.text = BoundedText(PlainText(message, explanation));
  ActivateMe();
  box.title = title;
  box.style = style;
  return CurrentPresenter().ShowPlainBox(box);
}

// A caution dialog with an action and a cancel button; true when the action was pressed.
bool Confirm(const QString& title, const QString& message, const QString& explanation, const QString& actionCaption,
             const QString& cancelCaption) {
  MessageDialog d = NewDialog(title, message, explanation, Icon::Caution, actionCaption);
  SetCancel(d, cancelCaption);
  return SameCaption(Show(d), d.action.caption);
}

}  // namespace

Presenter* SetPresenter(Presenter* presenter) {
  Presenter* previous = gPresenter;
  gPresenter = presenter;
  return previous;
}

Host* SetHost(Host* host) {
  return std::exchange(gHost, host);
}

Host& CurrentHost() {
  static NoHost none;
  return gHost ? *gHost : none;
}

MessageDialog NewDialog(const QString& title, const QString& message, const QString& explanation, Icon icon,
                        const QString& actionCaption) {
  MessageDialog d;
  d.title = title;
  d.message = message;
  d.explanation = explanation;
  d.icon = icon;
  d.action = Button{actionCaption, true, true, false};
  return d;
}

void SetCancel(MessageDialog& dialog, const QString& caption) {
  dialog.cancel = Button{caption, true, false, true};
}

void SetAlternate(MessageDialog& dialog, const QString& caption) {
  dialog.alternate = Button{caption, true, false, false};
}

QString Show(const MessageDialog& dialog) {
  ActivateMe();
  MessageDialog bounded = dialog;
  bounded.message = BoundedText(dialog.message);
  bounded.explanation = BoundedText(dialog.explanation);
  return CurrentPresenter().ShowDialog(bounded);
}

QString BoundedText(const QString& text) {
  qsizetype cut = std::min(text.size(), kMaxBoxCharacters);
  qsizetype line = 0;
  for (qsizetype i = 0; i < cut; ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (++line == kMaxBoxLines) {
      cut = i;
      break;
    }
  }
  if (cut == text.size()) return text;
  if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("…（以下省略）");
}

bool SameCaption(const QString& pressed, const QString& caption) {
  return pressed.compare(caption, Qt::CaseInsensitive) == 0;
}

QString kTitleError() {
  return QCoreApplication::translate("modMsg", "Error");
}

QString kTitleNotification() {
  return QCoreApplication::translate("modMsg", "Notification");
}

QString kTitleRetryConfirmation() {
  return QCoreApplication::translate("modMsg", "Retry Confirmation");
}

void SimpleError(const QString& message, const QString& explanation) {
  ShowPlain(message, explanation, kTitleError(), kStyleStop + kStyleOK);
}

void SimpleNotification(const QString& message, const QString& explanation) {
  ShowPlain(message, explanation, kTitleNotification(), kStyleNote + kStyleOK);
}

bool RetryConfirmation(const QString& message, const QString& explanation) {
  return ShowPlain(message, explanation, kTitleRetryConfirmation(), kStyleCaution + kStyleRetryCancel) == kResultRetry;
}

bool ContinueConfirmation(const QString& message, const QString& explanation) {
  return Confirm(QStringLiteral("操作の確認"), message, explanation, QStringLiteral("続ける"), QStringLiteral("中止"));
}

bool OverwriteWarning(const QString& message, const QString& explanation) {
  return Confirm(QStringLiteral("上書きの確認"), message, explanation, QStringLiteral("上書きする"),
                 QStringLiteral("上書きしない"));
}

bool QuitWarning(const QString& message, const QString& explanation) {
  return Confirm(QStringLiteral("終了の確認"), message, explanation, QStringLiteral("終了する"),
                 QStringLiteral("終了しない"));
}

bool ChoiceConfirmation(const QString& message, const QString& explanation, const QString& act, const QString& keep) {
  MessageDialog d = NewDialog(QStringLiteral("操作の確認"), message, explanation, Icon::Caution, act);
  d.action.isDefault = false;
  SetCancel(d, keep);
  d.cancel.isDefault = true;
  return SameCaption(Show(d), d.action.caption);
}

void ClipboardCopyNotification(const QString& message, const QString& explanation, const QString& textToCopy) {
  MessageDialog d = NewDialog(kTitleNotification(), message, explanation, Icon::Note, QStringLiteral("OK"));
  SetAlternate(d, QStringLiteral("クリップボードにコピー..."));
  if (SameCaption(Show(d), d.alternate.caption)) QGuiApplication::clipboard()->setText(textToCopy);
}

void RecurringError(const QString& cause, const QString& message, const QString& explanation) {
  if (gOpenCauses.contains(cause)) {
    DebugLog::Event(QStringLiteral("Error"), message);
    if (gStatusLine) gStatusLine(message);
    return;
  }
  gOpenCauses.insert(cause);
  struct Closed {
    const QString& cause;
    ~Closed() { gOpenCauses.remove(cause); }
  } closed{cause};
  SimpleError(message, explanation);
}

bool RecurringErrorOpen(const QString& cause) {
  return gOpenCauses.contains(cause);
}

void SetStatusLine(std::function<void(const QString& text)> show) {
  gStatusLine = std::move(show);
}

void ActivateMe() {
  if (!CurrentHost().BringsProgramForward()) return;
  platform::SelfActivate();
}

}  // namespace modMsg
