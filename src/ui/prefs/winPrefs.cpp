// The preferences window's frame: building and opening it, the tab panel with its remembered tab and
// its restriction, OK and Cancel, the reduced menu bar before the first-run tutorial is done, and the
// accessors through which every handler reaches a control.

#include "ui/prefs/winPrefs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFocusEvent>
#include <QMenuBar>
#include <QVBoxLayout>

#include "platform/DefaultFonts.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "ui/menus/QVMenu.h"
#include "ui/prefs/PrefsLayout.h"
#include "util/NilObjectException.h"

using namespace prefslayout;

QPointer<winPrefs> winPrefs::current;

namespace {

constexpr QSize kDesignSize(600, 544);

const ControlSpec kWindowControls[] = {
    {"BtnOK", Kind::Push, kWindow, 480, 504, 100, 20, 2, "OK", 0},
    {"BtnCancel", Kind::Push, kWindow, 368, 504, 100, 20, 3, "キャンセル", 0},
    {"Separator15", Kind::Separator, kWindow, 10, 487, 580, 4, 4, "", 0},
};

}  // namespace

std::function<QString(QWidget*, const QString&, const QString&, const QString&)> winPrefs::ChooseFolder =
    [](QWidget* parent, const QString& title, const QString& prompt, const QString& start) {
      QFileDialog dialog(parent, title, start);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      dialog.setLabelText(QFileDialog::LookIn, prompt);
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                     : QString();
    };

std::function<QString(QWidget*, const QString&, const QString&, const QString&, const QString&)> winPrefs::ChooseFile =
    [](QWidget* parent, const QString& title, const QString& prompt, const QString& start, const QString& filter) {
      QFileDialog dialog(parent, title, start, filter);
      dialog.setWindowModality(Qt::ApplicationModal);
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setLabelText(QFileDialog::LookIn, prompt);
      dialog.setLabelText(QFileDialog::Accept, QStringLiteral("選択"));
      dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                     : QString();
    };

std::function<std::optional<QColor>(QWidget*, const QColor&, const QString&)> winPrefs::ChooseColor =
    [](QWidget* parent, const QColor& initial, const QString& prompt) -> std::optional<QColor> {
  const QColor chosen = QColorDialog::getColor(initial, parent, prompt);
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
};

winPrefs* winPrefs::instance() {
  if (current) return current;
  return new winPrefs;
}

winPrefs* winPrefs::existing() {
  return current;
}

winPrefs::winPrefs() : QDialog(nullptr) {
  // Calls made while the window opens get this window.
  current = this;
  Layout();
  CreateControls();
  OpenControls();
  Event_Open();
}

void winPrefs::Layout() {
  setWindowTitle(QStringLiteral("環境設定 − Quavero"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  frame->setSizeConstraint(QLayout::SetFixedSize);
  content = new QWidget(this);
  content->setObjectName(QStringLiteral("Content"));
  content->setFixedSize(kDesignSize);
  frame->addWidget(content);
}

void winPrefs::CreateControls() {
  auto* panel = new PrefsTabPanel({QStringLiteral("表示"), QStringLiteral("保存"), QStringLiteral("印刷"),
                                   QStringLiteral("iTunes"), QStringLiteral("iPod"), QStringLiteral("コピー"),
                                   QStringLiteral("接続"), QStringLiteral("検索"), QStringLiteral("その他")},
                                  QSize(560, 465), content);
  panel->setObjectName(QStringLiteral("PrefsTab"));
  QFont font = panel->font();
  font.setFamily(platform::DefaultFont());
  font.setPixelSize(12);
  panel->setFont(font);
  panel->move(20, 10);
  BuildViewTab();
  BuildSaveTab();
  BuildPrintTab();
  BuildPlayerTab();
  BuildIpodTab();
  BuildCopyTab();
  BuildConnectionTab();
  BuildSearchTab();
  BuildOtherTab();
  BuildWindowControls();
  BindTemplateMenus();
  OrderFocus();
  // Attached last, so the design-time selection runs no handler.
  connect(panel, &PrefsTabPanel::Change, this, &winPrefs::PrefsTab_Change);
}

void winPrefs::BuildWindowControls() {
  BuildAll(this, kWindowControls);
  BtnOK()->setDefault(true);
  BtnOK()->setAutoDefault(true);
  // A click leaves the focus where it was, so OK checks a field the user has not yet left.
  BtnOK()->setFocusPolicy(Qt::TabFocus);
  BtnCancel()->setFocusPolicy(Qt::TabFocus);
  connect(BtnOK(), &QPushButton::clicked, this, &winPrefs::BtnOK_Action);
  connect(BtnCancel(), &QPushButton::clicked, this, &winPrefs::BtnCancel_Action);
}

void winPrefs::OrderFocus() {
  // Each page in its own order, then the buttons below the panel.
  QList<QWidget*> chain{PrefsTab()->findChild<QWidget*>(QStringLiteral("PrefsTabBar"))};
  for (qint64 page = 0; page < PrefsTab()->Count(); ++page) {
    QList<QPair<QWidget*, qint64>> onPage;
    for (const auto& entry : focusOrder)
      if (entry.first->parentWidget() == PrefsTab()->Page(page)) onPage.append(entry);
    std::stable_sort(onPage.begin(), onPage.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& entry : onPage)
      if (entry.first->focusPolicy() != Qt::NoFocus) chain.append(entry.first);
  }
  chain.append({BtnOK(), BtnCancel()});
  for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void winPrefs::OpenControls() {
  PrefsTab_Open();
  for (InsertMenuButton* button : {save_nameFormatSelect(), save_formatSelect(), itunes_formatSelect(),
                                   ipod_nameFormatSelect(), ipod_formatSelect(), copy_formatSelect()})
    Q_EMIT button->Open();
  save_encoding_Open();
  other_hideIntoTaskTray_Open();
  other_useDebugTools_Open();
  other_showSearchRecommendationPanel_Open();
  external_select_Open();
}

void winPrefs::Event_Open() {
  acceptUserInteraction = false;
  LoadPrefs();
  passwordAtOpen = connection_proxyPassword()->text();
  // The default interface font, then the lyrics font, each once.
  QComboBox* fonts = view_font();
  const QString chosen = fonts->currentText();
  if (modPrefs::view_font.compare(platform::DefaultFont(), Qt::CaseInsensitive) != 0)
    fonts->addItem(platform::DefaultFont());
  if (!modPrefs::view_font.isEmpty()) fonts->addItem(modPrefs::view_font);
  fonts->setEditText(chosen);
  // The dependent box follows its parent even when the load left the parent's value unchanged.
  other_acceptUnknownSite_Action();
  // Each field opens at its start (a filled field would show the end of its text, a template the
  // end of its last line).
  for (QVTextField* field : findChildren<QVTextField*>()) field->setCursorPosition(0);
  acceptUserInteraction = true;
}

void winPrefs::Show() {
  PrefsTab()->SetValue(modPrefs::system_lastPrefsTab);
  show();
  raise();
  activateWindow();
}

void winPrefs::ShowFromSearchWindow() {
  if (modPrefs::system_lastPrefsTab != 3) instance()->PrefsTab()->SetValue(7);
  instance()->Show();
}

void winPrefs::PrefsTab_Open() {
  PrefsTab()->SetCaption(3, modiTunes::ProductName());
}

void winPrefs::PrefsTab_Change() {
  const qint64 selected = PrefsTab()->Value();
  if (PanelRestriction == -1) {
    modPrefs::system_lastPrefsTab = selected;
  } else if (selected != PanelRestriction) {
    PrefsTab()->SetValue(PanelRestriction);
  }
}

void winPrefs::Event_Activate() {
  if (kioskMenu || mainShortcuts) return;
  if (QVKioskMenu::TutorialCompleted) {
    // Once start-up is over it carries the application's bar, as it carries the restricted one
    // before: a menu bar whichever door opened it. The Lyrics menu concerns the main window only.
    QVMenu::InstallOn(this, {MenuName::LyricsMenu});
    QVMenu::AddShortcutsTo(this);
    mainShortcuts = true;
    return;
  }
  // Until the tutorial is done the window carries only Quit, editing and About.
  QVKioskMenu::InstallOn(this);
  kioskMenu = layout()->menuBar() ? qobject_cast<QMenuBar*>(layout()->menuBar()) : nullptr;
}

void winPrefs::BtnOK_Action() {
  if (!CheckValues()) return;
  ApplyPrefs();
  if (!BypassReapplying) modPrefs::PostProcess();
  modPrefs::SavePrefs();
  Finish();
  TellWhereThePasswordLives();
}

void winPrefs::BtnCancel_Action() {
  Finish();
}

void winPrefs::Finish() {
  closing = true;
  current = nullptr;
  close();
}

void winPrefs::reject() {
  // Escape presses Cancel.
  BtnCancel_Action();
}

void winPrefs::closeEvent(QCloseEvent* e) {
  // Only OK and Cancel close the window.
  // The dialog's own handling would reject, that is cancel, once more.
  if (!closing) return e->ignore();
  e->accept();
}

bool winPrefs::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Event_Activate();
  return QDialog::event(e);
}

void winPrefs::OnLostFocus(QWidget* control, std::function<void()> handler) {
  lostFocusHandlers.insert(control, std::move(handler));
  control->installEventFilter(this);
}

bool winPrefs::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    // A popup menu or another window (an error box, another program) only borrows the focus: the
    // field is left when the focus moves to another control.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
      return QDialog::eventFilter(watched, e);
    const auto handler = lostFocusHandlers.constFind(watched);
    if (handler != lostFocusHandlers.constEnd()) (*handler)();
  } else if (e->type() == QEvent::MouseButtonPress && watched->objectName() == QLatin1String("view_fontColor")) {
    return view_fontColor_MouseDown();
  }
  return QDialog::eventFilter(watched, e);
}

QWidget* winPrefs::Control(const QString& name) const {
  return findChild<QWidget*>(name);
}

#define QV_PREFS_CONTROL(Class, name)                                          \
  Class* winPrefs::name() const {                                              \
    auto* control = findChild<Class*>(QStringLiteral(#name));                  \
    if (!control) throw NilObjectException(QStringLiteral("winPrefs." #name)); \
    return control;                                                            \
  }
// A control that shows a preference is found by its key's name, so a misspelt key fails to compile.
#define QV_PREFS_KEY_CONTROL(Class, name)                                      \
  Class* winPrefs::name() const {                                              \
    const QLatin1String key = modPrefs::KeyText(modPrefs::Key::name);          \
    auto* control = findChild<Class*>(key);                                    \
    if (!control) throw NilObjectException(QStringLiteral("winPrefs.") + key); \
    return control;                                                            \
  }
#include "ui/prefs/winPrefs_controls.inc"
#undef QV_PREFS_KEY_CONTROL
#undef QV_PREFS_CONTROL
