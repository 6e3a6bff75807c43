// The main window's own settings and its fourteen controls with their design-time geometry, anchors,
// fonts and event bindings. Positions are in window coordinates (the 400 x 300 content area); a
// control inside another control is converted into its parent's coordinates.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/RectangleControl.h"
#include "net/QVLyricsSocket.h"
#include "platform/DefaultFonts.h"
#include "ui/main/winMain.h"
#include "ui/menus/QVMenu.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace {

constexpr QSize kDesignSize(400, 300);

const QRect kPanel(5, -127, 373, 50);
const QRect kExecute(22, -112, 116, 20);
const QRect kHide(150, -112, 71, 20);
const QRect kNeverShow(259, -112, 95, 20);

// The lyrics view's events reach the window through this one handler.
struct ViewEvent {
  winMain* window;
  void (winMain::*handler)();
  void operator()() const { (window->*handler)(); }
};

QFont FontOf(const QWidget* control, const QString& family, int pixels) {
  QFont font = control->font();
  font.setFamily(family);
  if (pixels > 0) font.setPixelSize(pixels);
  return font;
}

}  // namespace

mainToolbarTemplate* winMain::Toolbar() const {
  return static_cast<mainToolbarTemplate*>(mainToolbar_);
}

void winMain::Layout() {
  QVMenu::InstallOn(this);
  setWindowTitle(QStringLiteral("Quavero"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
  // The lower limit belongs to the content area; the window's own follows from it and the toolbar.
  setMinimumSize(0, 0);
  setMaximumSize(32000, 32000);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void winMain::CreateControls() {
  // The download driver's controls: the content area with the lyrics view, the busy wheel inside it
  // and the status line under it, the timers and the sockets.
  _CreateControls0();
  SetUpContent();
  SetUpLyricsView();
  BindWatchersAndVersionChecker();
  CreateRecommendationPanel();
  CreateToolbar();
  AddMenuHandlers();
  // The framework opens the controls before the window itself.
  DownloadProgressWheel_Open();
  Q_EMIT Toolbar()->Open();
}

void winMain::SetUpContent() {
  QWidget* content = Content();
  content->setObjectName(QStringLiteral("Content"));
  content->setMinimumSize(kDesignSize);
  // The design size, now: a hidden widget hears of its size only when shown, and the anchors of the
  // controls made so far must start from it.
  const QSize before = content->size();
  content->resize(kDesignSize);
  QResizeEvent resized(kDesignSize, before);
  QCoreApplication::sendEvent(content, &resized);
  locks_ = content->findChild<ControlLocks*>(QString(), Qt::FindDirectChildrenOnly);
  // After the anchors: the controls are placed before the window hears of the new size.
  content->installEventFilter(this);
}

void winMain::SetUpLyricsView() {
  mainLyrics_->setFont(FontOf(mainLyrics_, platform::DefaultFont(), 12));
  mainLyrics_->setAcceptRichText(true);
  mainLyrics_->setReadOnly(false);
  mainLyrics_->setLineWrapMode(QTextEdit::WidgetWidth);
  mainLyrics_->setFrameShape(QFrame::NoFrame);
  mainLyrics_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mainLyrics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mainLyrics_->setTabChangesFocus(true);
  QPalette palette = mainLyrics_->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  // The selection is hidden while the window is inactive.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
  mainLyrics_->setPalette(palette);
  // Dropped text is the window's: a lyrics-page address to download, not text to insert.
  mainLyrics_->setAcceptDrops(false);
  mainLyrics_->viewport()->setAcceptDrops(false);
  connect(mainLyrics_, &LyricsField::LyricsShown, this, ViewEvent{this, &winMain::MainLyrics_ShowLyrics});
  connect(mainLyrics_, &QTextEdit::textChanged, this, ViewEvent{this, &winMain::MainLyrics_TextChange});
  mainLyrics_->ConstructContextualMenu = [this](QMenu* base) { return MainLyrics_ConstructContextualMenu(base); };
  mainLyrics_->ContextualMenuAction = [this](QAction* item) { return MainLyrics_ContextualMenuAction(item); };
}

void winMain::BindWatchersAndVersionChecker() {
  connect(clipboardWatcher_, &QTimer::timeout, this, &winMain::ClipboardWatcher_Action);
  connect(externalWatcher_, &QTimer::timeout, this, &winMain::ExternalWatcher_Action);
  connect(versionChecker_, &QVHTTPSocket::Error, this, &winMain::VersionChecker_Error);
  connect(versionChecker_, &TrueHTTPSocket::GotClientError, this, &winMain::VersionChecker_GotClientError);
  connect(versionChecker_, &TrueHTTPSocket::PageDataReceived, this, &winMain::VersionChecker_PageDataReceived);
  connect(versionChecker_, &TrueHTTPSocket::GotServerError, this, &winMain::VersionChecker_GotServerError);
  connect(versionChecker_, &TrueHTTPSocket::TooManyRedirects, this, &winMain::VersionChecker_TooManyRedirects);
}

void winMain::CreateRecommendationPanel() {
  auto* panel = new RectangleControl(Content());
  panel->setObjectName(QStringLiteral("SearchRecommendationPanel"));
  panel->hide();
  searchRecommendationPanel_ = panel;
  SetPanelColors(false);
  panel->SetBorderThickness(1.0);
  locks_->Add(panel, kPanel, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  // The panel's controls keep their distances to the panel's own edges.
  panelLocks_ = new ControlLocks(panel, kPanel.size());

  const auto button = [&](const char* name, const QString& caption, QRect design) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QLatin1String(name));
    b->setFont(FontOf(b, platform::DefaultFontModern(), 12));
    b->setAutoDefault(false);
    b->setDefault(false);
    panelLocks_->Add(b, ControlLocks::MapFromWindow(Content(), panel, design), Qt::LeftEdge);
    return b;
  };
  searchRecommendationExecute_ = button("SearchRecommendationExecute", QStringLiteral("歌詞を検索"), kExecute);
  connect(searchRecommendationExecute_, &QPushButton::clicked, this, &winMain::SearchRecommendationExecute_Action);
  searchRecommendationHide_ = button("SearchRecommendationHide", QStringLiteral("隠す"), kHide);
  connect(searchRecommendationHide_, &QPushButton::clicked, this, &winMain::SearchRecommendationHide_Action);

  auto* box = new QCheckBox(QStringLiteral("表示しない"), panel);
  box->setObjectName(QStringLiteral("SearchRecommendationNeverShow"));
  box->setFont(FontOf(box, platform::DefaultFontModern(), 12));
  box->setChecked(false);
  panelLocks_->Add(box, ControlLocks::MapFromWindow(Content(), panel, kNeverShow), Qt::RightEdge);
  searchRecommendationNeverShow_ = box;
  connect(box, &QCheckBox::toggled, this, &winMain::SearchRecommendationNeverShow_Action);
  setTabOrder(searchRecommendationExecute_, searchRecommendationHide_);
  setTabOrder(searchRecommendationHide_, box);
}

void winMain::CreateToolbar() {
  auto* toolbar = new mainToolbarTemplate(this);
  toolbar->setObjectName(QStringLiteral("mainToolbar"));
  toolbar->setEnabled(true);
  addToolBar(Qt::TopToolBarArea, toolbar);
  mainToolbar_ = toolbar;
  connect(toolbar, &mainToolbarTemplate::Open, this, &winMain::mainToolbar_Open);
  connect(toolbar, &mainToolbarTemplate::Action, this, &winMain::mainToolbar_Action);
}

void winMain::DownloadProgressWheel_Open() {
  QWidget* wheel = DownloadProgressWheel();
  wheel->resize(wheel->width(), 32);
  wheel->resize(32, wheel->height());
}
