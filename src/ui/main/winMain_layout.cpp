// The main window's own settings and its fourteen controls with their design-time geometry, anchors,
// fonts and event bindings. Positions are in window coordinates (the 400 x 300 content area); a
// control inside another control is converted into its parent's coordinates.

#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "app/App.h"
#include "controls/ControlLocks.h"
#include "controls/LyricsField.h"
#include "controls/MetalFloor.h"
#include "controls/ProgressWheel.h"
#include "controls/RectangleControl.h"
#include "net/QVLyricsSocket.h"
#include "ui/main/winMain.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace {

constexpr QSize kDesignSize(400, 300);
constexpr Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

const QRect kMainLyrics(0, 0, 400, 284);
const QRect kProgressWheel(173, 121, 32, 32);
const QRect kPanel(5, -127, 373, 50);
const QRect kExecute(22, -112, 116, 20);
const QRect kHide(150, -112, 71, 20);
const QRect kNeverShow(259, -112, 95, 20);
const QRect kStatusText(0, 284, 400, 16);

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
  // The program's one menu bar comes with the menus; until then the window has none of its own.
  setWindowTitle(QStringLiteral("Quavero"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
  // The limits belong to the content area; the window's own follow from it and the toolbar.
  setMinimumSize(0, 0);
  setMaximumSize(32000, 32000);
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("Content"));
  content->setMinimumSize(kDesignSize);
  content->resize(kDesignSize);
  setCentralWidget(content);
  setContextMenuPolicy(Qt::NoContextMenu);
  content->installEventFilter(this);
  // Installed last, the anchors place the controls before the window hears of the new size.
  locks_ = new ControlLocks(content, kDesignSize);
}

void winMain::CreateControls() {
  CreateLyricsView();
  _CreateControls0();
  BindWatchersAndVersionChecker();
  CreateRecommendationPanel();
  CreateStatusAndToolbar();
  AddMenuHandlers();
  // The framework opens the controls before the window itself.
  Q_EMIT static_cast<ProgressWheel*>(downloadProgressWheel_)->Open();
  Q_EMIT Toolbar()->Open();
}

void winMain::CreateLyricsView() {
  mainLyrics_ = new LyricsField(Content());
  mainLyrics_->setObjectName(QStringLiteral("MainLyrics"));
  mainLyrics_->setFont(FontOf(mainLyrics_, App::DefaultFont(), 12));
  locks_->Add(mainLyrics_, kMainLyrics, kAllEdges);
  mainLyrics_->setAcceptRichText(true);
  mainLyrics_->setReadOnly(false);
  mainLyrics_->setLineWrapMode(QTextEdit::WidgetWidth);
  mainLyrics_->setFrameShape(QFrame::NoFrame);
  mainLyrics_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mainLyrics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mainLyrics_->setTabChangesFocus(true);
  mainLyrics_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = mainLyrics_->palette();
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  mainLyrics_->setPalette(palette);
  // Dropped text is the window's: a lyrics-page address to download, not text to insert.
  mainLyrics_->setAcceptDrops(false);
  mainLyrics_->viewport()->setAcceptDrops(false);
  setTabOrder(mainLyrics_, mainLyrics_);
  connect(mainLyrics_, &LyricsField::LyricsShown, this, &winMain::MainLyrics_ShowLyrics);
  connect(mainLyrics_, &QTextEdit::textChanged, this, &winMain::MainLyrics_TextChange);
  mainLyrics_->ConstructContextualMenu = [this](QMenu* base) { return MainLyrics_ConstructContextualMenu(base); };
  mainLyrics_->ContextualMenuAction = [this](QAction* item) { return MainLyrics_ContextualMenuAction(item); };

  auto* wheel = new ProgressWheel(mainLyrics_);
  wheel->setObjectName(QStringLiteral("DownloadProgressWheel"));
  wheel->setGeometry(ControlLocks::MapFromWindow(Content(), mainLyrics_, kProgressWheel));
  wheel->hide();
  downloadProgressWheel_ = wheel;
  connect(wheel, &ProgressWheel::Open, this, &winMain::DownloadProgressWheel_Open);
}

void winMain::BindWatchersAndVersionChecker() {
  connect(clipboardWatcher_, &QTimer::timeout, this, &winMain::ClipboardWatcher_Action);
  connect(externalWatcher_, &QTimer::timeout, this, &winMain::ExternalWatcher_Action);
  connect(versionChecker_, &QVHTTPSocket::Error, this, &winMain::VersionChecker_Error);
  connect(versionChecker_, &TrueHTTPSocket::GotClientError, this, &winMain::VersionChecker_GotClientError);
  // The reply's own handling comes with the version check.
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
    b->setFont(FontOf(b, App::DefaultFontModern(), 12));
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
  box->setFont(FontOf(box, App::DefaultFontModern(), 12));
  box->setChecked(false);
  panelLocks_->Add(box, ControlLocks::MapFromWindow(Content(), panel, kNeverShow), Qt::RightEdge);
  searchRecommendationNeverShow_ = box;
  connect(box, &QCheckBox::toggled, this, &winMain::SearchRecommendationNeverShow_Action);
  setTabOrder(searchRecommendationExecute_, searchRecommendationHide_);
  setTabOrder(searchRecommendationHide_, box);
}

void winMain::CreateStatusAndToolbar() {
  auto* status = new SmallMetalFloor(Content());
  status->setObjectName(QStringLiteral("StatusText"));
  status->TextFont = App::DefaultFontModern();
  status->TextSize = 10;
  status->SetText(QString());
  status->setFocusPolicy(Qt::NoFocus);
  locks_->Add(status, kStatusText, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  statusText_ = status;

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
