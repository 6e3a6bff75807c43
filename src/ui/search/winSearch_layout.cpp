// The search window's controls in their places: the keyword rows, the filter popup and the Search
// button, the result list, the count strip with its busy wheel, the cooperation controls and the two
// timers. Everything is placed in window coordinates and follows the edges it is locked to.

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/App.h"
#include "app/BundleResources.h"
#include "controls/ControlLocks.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"
#include "platform/Appearance.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"

namespace {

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
    QFont f(App::DefaultFont());
    f.setPixelSize(10);
    g.setFont(f);
    g.setPen(dark ? QColor(QRgb(0xF0F0F8)) : QColor(QRgb(0x000000)));
    const QFontMetrics m(f);
    const int textWidth = m.horizontalAdvance(caption_);
    const int baseline = (h - m.height()) / 2 + m.ascent() - (top_ ? 0 : 1);
    g.drawText(65 - textWidth + 10, baseline, caption_);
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
    // Inside the field the field's own menu applies; on the caption the window's settings menu.
    if (field && field->geometry().contains(e->pos())) {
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
  setMinimumSize(600, 320 + bar);
  setMaximumSize(32000, 32000);
  resize(600, 320 + bar);
  content->resize(600, 320);
  locks_ = new ControlLocks(content, QSize(600, 320));
  const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  const Qt::Edges topRow = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;

  // The list lies a pixel beyond the window's left and right edges, so that its borders do not show.
  resultsList_->setParent(content);
  locks_->Add(resultsList_, QRect(-1, 131, 602, 166), all);
  resultsList_->show();

  const char* captions[] = {"タイトル", "アーティスト", "歌い出し", "テレビ番組名"};
  const char* names[] = {"PredicateTitle", "PredicateArtist", "PredicateLyrics", "PredicateTV"};
  QVSearchField* fields[] = {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_};
  for (int i = 0; i < 4; ++i) {
    auto* row = new PredicateRow(content, QString::fromUtf8(captions[i]), i == 0, i == 3);
    row->setObjectName(QLatin1String(names[i]));
    locks_->Add(row, QRect(0, 31 + 25 * i, 600, 25), topRow);
    fields[i]->setParent(row);
    QFont f = fields[i]->font();
    f.setPixelSize(11);
    fields[i]->setFont(f);
    row->field = fields[i];
    PlaceField(row, fields[i]);
    fields[i]->show();
    predicates_[i] = row;
  }

  filterSelect_->clear();
  filterSelect_->addItems({QStringLiteral("フィルタ オフ"), QStringLiteral("フィルタ A"), QStringLiteral("フィルタ B"),
                           QStringLiteral("フィルタ C"), QStringLiteral("フィルタ D"), QStringLiteral("フィルタ E"),
                           QStringLiteral("キーワード...")});
  filterSelect_->setCurrentIndex(0);
  filterSelect_->setToolTip(QStringLiteral("検索結果のフィルタ条件を指定します"));
  locks_->Add(filterSelect_, QRect(420, 7, 100, 20), Qt::TopEdge | Qt::RightEdge);
  locks_->Add(searchBtn_, QRect(530, 5, 60, 20), Qt::TopEdge | Qt::RightEdge);

  // The download command's button is never shown: it lies above the content area and stays hidden.
  downloadBtn_ = new QPushButton(QStringLiteral("ダウンロード"), content);
  downloadBtn_->setObjectName(QStringLiteral("DownloadBtn"));
  downloadBtn_->setAutoDefault(false);
  downloadBtn_->setGeometry(236, -76, 114, 20);
  downloadBtn_->hide();

  locks_->Add(resultCount_, QRect(0, 296, 600, 24), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  resultCount_->TextSize = 11;
  resultCount_->TextFont = App::DefaultFontModern();
  resultCount_->SetText(InitialMessage1());
  // The busy wheel lies in the strip's right end.
  progressWheel_->setParent(resultCount_);
  stripLocks_ = new ControlLocks(resultCount_, QSize(600, 24));
  stripLocks_->Add(progressWheel_, QRect(561, 4, 16, 16), Qt::RightEdge | Qt::BottomEdge);
  progressWheel_->hide();

  locks_->Add(syncButton_, QRect(10, 4, 150, 24), Qt::LeftEdge | Qt::TopEdge);
  if (syncButton_->SegmentCount() == 0) syncButton_->AddSegment(QString());
  syncButton_->SetCaption(QStringLiteral("iTunes連携"));
  syncButton_->Segment(0)->setIcon(QIcon(MusicIcon16()));
  trackControl_ = new SegmentedButton(content);
  trackControl_->setObjectName(QStringLiteral("iTunesTrackControl"));
  trackControl_->SetSelectionStyle(2);
  trackControl_->AddSegment(QString(), QIcon(ControlRight()));
  trackControl_->AddSegment(QString(), QIcon(ControlLeft()));
  locks_->Add(trackControl_, QRect(170, 4, 46, 24), Qt::LeftEdge | Qt::TopEdge);

  syncSearchEnable_ = new QCheckBox(QStringLiteral("自動検索 "), content);
  syncSearchEnable_->setObjectName(QStringLiteral("iTunesSyncSearchEnable"));
  syncSearchEnable_->setToolTip(QStringLiteral("再生中の曲の歌詞を自動的に検索します"));
  syncSearchEnable_->setEnabled(false);
  locks_->Add(syncSearchEnable_, QRect(236, 5, 74, 20), Qt::LeftEdge | Qt::TopEdge);
  autoSkipMode_->setText(QStringLiteral("連続モード  "));
  autoSkipMode_->setToolTip(QStringLiteral("歌詞を設定した後、自動的に次の曲へ進みます"));
  autoSkipMode_->setEnabled(false);
  locks_->Add(autoSkipMode_, QRect(314, 5, 81, 20), Qt::LeftEdge | Qt::TopEdge);
  for (QWidget* box : {static_cast<QWidget*>(syncSearchEnable_), static_cast<QWidget*>(autoSkipMode_)}) {
    QFont f = box->font();
    f.setPixelSize(11);
    box->setFont(f);
  }

  iTunesUpdate_ = new QTimer(this);
  iTunesUpdate_->setObjectName(QStringLiteral("iTunesUpdate"));
  iTunesUpdate_->setInterval(1000);
  dlBtnUpdater_ = new QTimer(this);
  dlBtnUpdater_->setObjectName(QStringLiteral("DLBtnUpdater"));
  dlBtnUpdater_->setInterval(100);
  dlBtnUpdater_->start();

  // Tab order: the keyword fields, then the list.
  setTabOrder(fieldTitle_, fieldArtist_);
  setTabOrder(fieldArtist_, fieldLyrics_);
  setTabOrder(fieldLyrics_, fieldTV_);
  setTabOrder(fieldTV_, resultsList_);

  BindListCommands();
  BindCooperation();
  RegisterLinks();
  fieldTitle_->setFocus();
}
