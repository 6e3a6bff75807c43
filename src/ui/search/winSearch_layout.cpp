// The search window's controls in their places: the keyword rows, the filter popup and the Search
// button, the result list, the count strip with its busy wheel, the cooperation controls and the two
// timers. Everything is placed in window coordinates and follows the edges it is locked to.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "controls/ControlLocks.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"
#include "platform/Appearance.h"
#include "platform/DefaultFonts.h"
#include "resources/BundleResources.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"

namespace {

constexpr QSize kDesignSize(600, 320);

QFont FontOf(const QWidget* control, const QString& family, int pixels) {
  QFont font = control->font();
  font.setFamily(family);
  font.setPixelSize(pixels);
  return font;
}

// One keyword row: its background, separator lines and right-aligned caption, with its field on it.
class PredicateRow : public QWidget {
 public:
  PredicateRow(QWidget* parent, const QString& caption, bool top, bool bottom)
      : QWidget(parent), caption_(caption), top_(top), bottom_(bottom) {
    setFocusPolicy(Qt::NoFocus);
  }
  QWidget* field = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    const bool active = isActiveWindow();
    const bool dark = platform::IsDarkAppearance();
    const int w = width(), h = height();
    g.fillRect(rect(), active ? QColor(QRgb(dark ? 0x222129 : 0xECECEC)) : QColor(QRgb(dark ? 0x212126 : 0xF4F4F4)));
    if (top_) {
      g.setPen(active ? QColor(QRgb(dark ? 0x000000 : 0x979696)) : QColor(QRgb(dark ? 0x000000 : 0xC7C7C7)));
      g.drawLine(0, 0, w, 0);
    }
    if (!bottom_) {
      g.setPen(active ? QColor(QRgb(dark ? 0x3E3D46 : 0xC3C3C3)) : QColor(QRgb(dark ? 0x3E3D43 : 0xCACACA)));
      g.drawLine(0, h - 1, w, h - 1);
    }
    QFont f(platform::DefaultFont());
    f.setPixelSize(10);
    g.setFont(f);
    g.setPen(dark ? QColor(QRgb(0xF0F0F8)) : QColor(QRgb(0x000000)));
    const QFontMetrics m(f);
    const int textWidth = m.horizontalAdvance(caption_);
    const int baseline = (h - m.height()) / 2 + m.ascent() - (top_ ? 0 : 1);
    g.drawText(75 - textWidth, baseline, caption_);  // right-aligned, ending 10 pixels before the field
    if (field) winSearch::PlaceField(this, field);
  }
  void resizeEvent(QResizeEvent*) override {
    if (field) winSearch::PlaceField(this, field);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && field) field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // Inside the field, edges included, the field's own menu applies; on the caption the window's
    // settings menu.
    if (field && winSearch::WithinLocal(field, this, e->pos().x(), e->pos().y())) {
      e->accept();
      return;
    }
    e->ignore();
  }

 private:
  QString caption_;
  bool top_, bottom_;
};

}  // namespace

QString winSearch::InitialMessage1() {
  return tr("Type what you want and hit Return key to start searching lyrics");
}

QString winSearch::InitialMessage2() {
  return tr("Hit Esc key to cancel the search");
}

void winSearch::PlaceField(QWidget* canvas, QWidget* field) {
  // Field coordinates are the canvas's: 85 from its left, 3 below its top, a right margin of 10.
  const QRect wanted(85, 3, canvas->width() - 95, 19);
  if (field->geometry() != wanted) field->setGeometry(wanted);
}

void winSearch::LayoutControls() {
  setWindowTitle(QStringLiteral("歌詞検索 − Quavero"));
  QWidget* content = centralWidget();
  // The design size is the content's; the menu bar comes on top of it.
  const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
  setMinimumSize(kDesignSize.width(), kDesignSize.height() + bar);
  setMaximumSize(32000, 32000);
  resize(kDesignSize.width(), kDesignSize.height() + bar);
  content->resize(kDesignSize);
  locks_ = new ControlLocks(content, kDesignSize);
  const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  const Qt::Edges topRow = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
  const QString modern = platform::DefaultFontModern();

  resultsList_->setParent(content);
  resultsList_->setFont(FontOf(resultsList_, modern, 11));
  // 2 px wider than the window and 1 px to its left, so that the list's side borders do not show.
  locks_->Add(resultsList_, QRect(-1, 131, 602, 166), all);
  resultsList_->show();

  const char* captions[] = {"タイトル", "アーティスト", "歌い出し", "テレビ番組名"};
  const char* names[] = {"PredicateTitle", "PredicateArtist", "PredicateLyrics", "PredicateTV"};
  QVSearchField* fields[] = {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_};
  for (int i = 0; i < 4; ++i) {
    auto* row = new PredicateRow(content, QString::fromUtf8(captions[i]), i == 0, i == 3);
    row->setObjectName(QLatin1String(names[i]));
    locks_->Add(row, QRect(0, 31 + 25 * i, 600, 25), topRow);
    QVSearchField* field = fields[i];
    field->setParent(row);
    field->setFont(FontOf(field, modern, 11));
    // No placeholder of the field's own: an empty keyword field is empty.
    field->SetEmptyString(QString());
    field->setPlaceholderText(QString());
    QPalette palette = field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Base, Qt::white);
      palette.setColor(group, QPalette::Text, Qt::black);
    }
    field->setPalette(palette);
    row->field = field;
    PlaceField(row, field);
    field->show();
    predicates_[i] = row;
  }

  filterSelect_->clear();
  filterSelect_->addItems({QStringLiteral("フィルタ オフ"), QStringLiteral("フィルタ A"), QStringLiteral("フィルタ B"),
                           QStringLiteral("フィルタ C"), QStringLiteral("フィルタ D"), QStringLiteral("フィルタ E"),
                           QStringLiteral("キーワード...")});
  filterSelect_->setCurrentIndex(0);
  filterSelect_->setToolTip(QStringLiteral("検索結果のフィルタ条件を指定します"));
  filterSelect_->setFont(FontOf(filterSelect_, modern, 11));
  locks_->Add(filterSelect_, QRect(420, 7, 100, 20), Qt::TopEdge | Qt::RightEdge);
  searchBtn_->setFont(FontOf(searchBtn_, modern, 11));
  searchBtn_->setDefault(true);
  locks_->Add(searchBtn_, QRect(530, 5, 60, 20), Qt::TopEdge | Qt::RightEdge);

  // The download command's button is never shown: it lies above the content area and stays hidden.
  downloadBtn_ = new QPushButton(QStringLiteral("ダウンロード"), content);
  downloadBtn_->setObjectName(QStringLiteral("DownloadBtn"));
  downloadBtn_->setFont(FontOf(downloadBtn_, platform::DefaultFont(), 12));
  downloadBtn_->setAutoDefault(false);
  locks_->Add(downloadBtn_, QRect(236, -76, 114, 20), {});
  downloadBtn_->hide();

  locks_->Add(resultCount_, QRect(0, 296, 600, 24), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  resultCount_->setFocusPolicy(Qt::NoFocus);
  resultCount_->TextFont = modern;
  resultCount_->TextSize = 11;
  resultCount_->SetText(InitialMessage1());
  // The busy wheel lies in the strip's right end and keeps its distances to the window's right and
  // bottom edges, which the strip shares.
  progressWheel_->setParent(resultCount_);
  stripLocks_ = new ControlLocks(resultCount_, resultCount_->size());
  stripLocks_->Add(progressWheel_, ControlLocks::MapFromWindow(content, resultCount_, QRect(561, 300, 16, 16)),
                   Qt::RightEdge | Qt::BottomEdge);
  progressWheel_->hide();

  // The toggle's one segment shows the note picture beside its caption.
  if (syncButton_->SegmentCount() == 0) syncButton_->AddSegment(QString());
  syncButton_->SetSelectionStyle(SegmentedButton::kSelectOne);
  syncButton_->SetCaption(QStringLiteral("iTunes連携"));
  syncButton_->Segment(0)->setIcon(QIcon(MusicIcon16()));
  syncButton_->Segment(0)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  syncButton_->SetValue(false);
  locks_->Add(syncButton_, QRect(10, 4, 150, 24), Qt::LeftEdge | Qt::TopEdge);
  // The left segment goes back a track, the right one on: the picture named ControlRight is the
  // previous-track picture and ControlLeft the next-track one.
  trackControl_ = new SegmentedButton(content);
  trackControl_->setObjectName(QStringLiteral("iTunesTrackControl"));
  trackControl_->SetSelectionStyle(SegmentedButton::kSelectNone);
  trackControl_->AddSegment(QString(), QIcon(ControlRight()));
  trackControl_->AddSegment(QString(), QIcon(ControlLeft()));
  locks_->Add(trackControl_, QRect(170, 4, 46, 24), Qt::LeftEdge | Qt::TopEdge);

  // The two boxes take the system's font at its standard size; both wait, disabled, for cooperation.
  syncSearchEnable_ = new QCheckBox(QStringLiteral("自動検索 "), content);
  syncSearchEnable_->setObjectName(QStringLiteral("iTunesSyncSearchEnable"));
  syncSearchEnable_->setToolTip(QStringLiteral("再生中の曲の歌詞を自動的に検索します"));
  syncSearchEnable_->setChecked(true);
  locks_->Add(syncSearchEnable_, QRect(236, 5, 74, 20), Qt::LeftEdge | Qt::TopEdge);
  autoSkipMode_->setText(QStringLiteral("連続モード  "));
  autoSkipMode_->setToolTip(QStringLiteral("歌詞を設定した後、自動的に次の曲へ進みます"));
  autoSkipMode_->setChecked(false);
  locks_->Add(autoSkipMode_, QRect(314, 5, 81, 20), Qt::LeftEdge | Qt::TopEdge);
  for (QCheckBox* box : {syncSearchEnable_, autoSkipMode_}) {
    box->setFont(FontOf(box, platform::DefaultFont(), QFontInfo(QApplication::font()).pixelSize()));
    box->setEnabled(false);
  }

  iTunesUpdate_ = new QTimer(this);
  iTunesUpdate_->setObjectName(QStringLiteral("iTunesUpdate"));
  iTunesUpdate_->setInterval(1000);
  dlBtnUpdater_ = new QTimer(this);
  dlBtnUpdater_->setObjectName(QStringLiteral("DLBtnUpdater"));
  dlBtnUpdater_->setInterval(100);
  // Runs only while the window is shown (showEvent, hideEvent): a hidden window wakes nobody.

  // Tab order: the top bar from the left, the keyword rows from the title down, the list, then the
  // download button (hidden, so passed over). Canvases and the count strip take no focus.
  QWidget* order[] = {syncButton_->Segment(0),
                      trackControl_->Segment(0),
                      trackControl_->Segment(1),
                      syncSearchEnable_,
                      autoSkipMode_,
                      filterSelect_,
                      searchBtn_,
                      fieldTitle_,
                      fieldArtist_,
                      fieldLyrics_,
                      fieldTV_,
                      resultsList_,
                      downloadBtn_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  BindListCommands();
  BindCooperation();
  RegisterLinks();
  fieldTitle_->setFocus();
}
