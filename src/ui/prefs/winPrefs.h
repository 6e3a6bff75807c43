#pragma once

// The preferences window: nine tabs of controls, each control that edits a preference named after its
// key. Every opening builds a new window that loads the preferences into its controls; OK checks them,
// stores them, applies them to the running program and writes the preferences file; Cancel drops them.

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>

#include "controls/QVTextField.h"
#include "controls/RectangleControl.h"
#include "ui/menus/MenuHandler.h"
#include "ui/prefs/PrefsControls.h"

class QMenuBar;

class winPrefs : public QDialog, public MenuHandler {
  Q_OBJECT
 public:
  // The open window, or a new one: built, opened and loaded but not yet shown.
  static winPrefs* instance();
  // The open window; none when no window is open.
  static winPrefs* existing();

  // Selects the remembered tab and shows the window.
  void Show();
  // The search window's preferences command: the Search tab, unless the player tab was shown last.
  static void ShowFromSearchWindow();
  // The window closes by OK or Cancel only: no menu command is its own.
  bool HandlesMenuItem(const QString&) const override { return false; }
  bool RunMenuItem(const QString&, qint64) override { return false; }

  // When True, OK stores and saves without applying to the running program.
  bool BypassReapplying = false;
  // -1: any tab may be selected; else the one tab the panel stays on.
  qint64 PanelRestriction = -1;
  bool AcceptUserInteraction() const { return acceptUserInteraction; }

  // The content area, in whose coordinates the controls are designed (600 x 544).
  QWidget* Content() const { return content; }
  // A control by name; none when the window holds no control of that name.
  QWidget* Control(const QString& name) const;
  // Where a control stands in its page's keyboard order; the window orders each page once it is built.
  void RecordFocusPlace(QWidget* control, qint64 place) { focusOrder.append({control, place}); }

#define QV_PREFS_CONTROL(Class, name) Class* name() const;
#define QV_PREFS_KEY_CONTROL(Class, name) Class* name() const;
#include "ui/prefs/winPrefs_controls.inc"
#undef QV_PREFS_KEY_CONTROL
#undef QV_PREFS_CONTROL

  // Dialog seams, replaced by tests: a folder (empty: cancelled), a file (empty: cancelled), a colour.
  static std::function<QString(QWidget* parent, const QString& title, const QString& prompt, const QString& start)>
      ChooseFolder;
  static std::function<QString(QWidget* parent, const QString& title, const QString& prompt, const QString& start,
                               const QString& filter)>
      ChooseFile;
  static std::function<std::optional<QColor>(QWidget* parent, const QColor& initial, const QString& prompt)>
      ChooseColor;

  // --- handlers (public so tests reach them as the events do) ---
  void PrefsTab_Change();
  void PrefsTab_Open();
  void Event_Open();
  void Event_Activate();
  void BtnOK_Action();
  void BtnCancel_Action();

  void view_fontSelect_Action();
  void view_fontSize_LostFocus();
  bool view_fontColor_MouseDown();
  void view_fontColorInverse_Action();

  void save_folderSelect_Action();
  void save_asHtml_Action();
  void save_htmlTemplateSelect_Action();
  void save_encoding_Open();

  void print_inTwoColumns_Action();
  void NormaliseNumberField(QWidget* control);

  void TemplateMenu_Open(InsertMenuButton* button);
  void TemplateMenu_Action(InsertMenuButton* button);

  void itunes_pauseBeforeApply_Action();

  void ipod_folderSelect_Action();
  void ipod_encoding_Change();

  void connection_proxyEnabled_Action();
  void connection_proxyPort_ValidationError();
  void connection_proxyPort_LostFocus();
  // After OK: a password typed here that the desktop cannot keep is said to last until quit.
  void TellWhereThePasswordLives();

  void other_hideIntoTaskTray_Open();
  void external_select_Open();
  void other_useDebugTools_Open();
  void other_showSearchRecommendationPanel_Open();
  void other_acceptUnknownSite_Action();
  void other_lyricsReplacementEnabled_Action();
  void other_showSearchRecommendationPanel_Action();
  void external_select_Action();
  void other_editLyricsReplacementRules_Action();

  // Moving the values and checking them (public for tests; the window calls them itself).
  void LoadPrefs();
  void ApplyPrefs();
  bool CheckValues();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  winPrefs();
  void Layout();
  void CreateControls();
  void BuildViewTab();
  void BuildSaveTab();
  void BuildPrintTab();
  void BuildPlayerTab();
  void BuildIpodTab();
  void BuildCopyTab();
  void BuildConnectionTab();
  void BuildSearchTab();
  void BuildOtherTab();
  void BuildWindowControls();
  void OpenControls();
  void BindTemplateMenus();
  void OrderFocus();
  // Runs a handler on a control's loss of the keyboard focus.
  void OnLostFocus(QWidget* control, std::function<void()> handler);
  QString ChooseWritableFolder(const QString& current, const QString& title, const QString& prompt);
  void Finish();

  bool acceptUserInteraction = false;
  bool closing = false;
  QString passwordAtOpen;  // what the password field showed when the window opened
  QWidget* content = nullptr;
  QMenuBar* kioskMenu = nullptr;
  bool mainShortcuts = false;
  QHash<QObject*, std::function<void()>> lostFocusHandlers;
  QList<QPair<QWidget*, qint64>> focusOrder;  // control and its place among its page's controls
  static QPointer<winPrefs> current;
};
