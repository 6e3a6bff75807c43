// The result list's commands: its keys, double click, row and heading menus, the filter popup, the
// invisible download button that every download goes through with its 100 ms caption timer, and the
// count strip's hint messages.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "platform/KeyboardState.h"
#include "prefs/modPrefs.h"
#include "ui/menus/modContextualMenu.h"
#include "ui/search/ResultBox.h"
#include "ui/search/ResultListModel.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winIncrementalSearch.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modIO.h"
#include "util/modMsg.h"

// Turns what the user does in the result list, the filter popup and the count strip into
// downloads, filters and hint texts. BindListCommands makes the connections and installs the
// window as event filter; nothing here reacts before it has run. Return, double click and the row
// menu's download items meet in PushDownload, which sets the hidden button's caption and runs its
// action, and that action reads the caption to choose its rows. The timer meanwhile keeps caption
// and enabled state in step with the selection. A filter choice goes through the popup's index,
// whose change signal sets the list's filters.
std::function<void(const QString&)> winSearch::OpenInBrowser = [](const QString& url) { modIO::OpenWebPage(url); };

namespace {
// These captions are also the command: DownloadBtn_Action compares the button's text with
// kDownloadAll, and any other caption means the selected rows.
const QString kDownload = QStringLiteral("ダウンロード");
const QString kDownloadAll = QStringLiteral("すべてダウンロード");
const QString kDownloadSelected = QStringLiteral("選択項目をダウンロード");
}  // namespace

void winSearch::BindListCommands() {
  ResultBox* list = resultsList_;
  connect(list, &ResultBox::ReturnPressed, this, [this] { PushDownload(kDownload); });
  connect(list, &ResultBox::DoubleClick, this, &winSearch::SearchResultsList_DoubleClick);
  connect(list, &ResultBox::ConstructContextualMenu, this, &winSearch::SearchResultsList_ConstructContextualMenu);
  connect(list, &ResultBox::ContextualMenuAction, this, &winSearch::SearchResultsList_ContextualMenuAction);
  // exec blocks until the menu closes and returns null when it is dismissed, so an action runs
  // only for a chosen item.
  connect(list, &ResultBox::HeaderContextualClick, this, [this](QPoint global) {
    QMenu menu(resultsList_);
    SearchResultsList_HeaderMenu(&menu);
    if (QAction* chosen = menu.exec(global)) SearchResultsList_HeaderMenuAction(chosen);
  });
  // The list sorts by a pressed heading itself and keeps the rank column ascending.
  list->ReloadPrefs();
  list->sortByColumn(0, Qt::AscendingOrder);
  list->SetToolTipsEnabled(!modPrefs::other_accessibility);
  list->installEventFilter(this);

  // Connected only after LayoutControls has filled the popup and set index 0, so that filling it
  // does not run FilterSelect_Change.
  connect(filterSelect_, &QComboBox::currentIndexChanged, this, &winSearch::FilterSelect_Change);
  connect(downloadBtn_, &QPushButton::clicked, this, &winSearch::DownloadBtn_Action);
  connect(dlBtnUpdater_, &QTimer::timeout, this, &winSearch::DLBtnUpdater_Action);
  resultCount_->installEventFilter(this);
  downloadBtn_->installEventFilter(this);
  for (QVSearchField* field : {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_}) field->installEventFilter(this);
}

// Returns true, which swallows the event, in just two cases: Down moving into the list, and a
// context menu request on the strip. Everything else is only observed and still reaches its
// widget.
bool winSearch::eventFilter(QObject* watched, QEvent* e) {
  // Down in a keyword field goes on to the hits, as Tab from the last field does.
  if (e->type() == QEvent::KeyPress && watched->inherits("QVSearchField")) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Some platforms report arrow keys with the keypad modifier, so it is masked out; Shift, Ctrl
    // or Alt with Down stays with the field, as does Down over an empty list.
    if (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        resultsList_->RowCount() > 0) {
      resultsList_->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (watched == resultCount_ && e->type() == QEvent::MouseButtonPress) {
    auto* m = static_cast<QMouseEvent*>(e);
    stripPressed_ = ResultCount_MouseDown(m->button(), m->position().x(), m->position().y());
  } else if (watched == resultCount_ && e->type() == QEvent::MouseButtonRelease) {
    // Only a press that the strip claimed, released on its text again, steps through the hints.
    auto* m = static_cast<QMouseEvent*>(e);
    // The exchange comes first in the condition, so a release of any button drops the claim and a
    // later stray release cannot step the hints.
    if (std::exchange(stripPressed_, false) && m->button() == Qt::LeftButton)
      ResultCount_MouseUp(m->position().x(), m->position().y());
  } else if (watched == resultCount_ && e->type() == QEvent::ContextMenu) {
    return true;  // no menu over the strip
  } else if (watched == downloadBtn_ && e->type() == QEvent::FocusIn) {
    // Focus that lands on the download button is passed on to the title field.
    fieldTitle_->setFocus();
  } else if (watched == resultsList_ && e->type() == QEvent::Enter) {
    // Background dragging is off while the pointer is over the list, so that a drag there does not
    // move the window; Leave turns it on again.
    modIO::MakeWindowDraggableByBackground(this, false);
  } else if (watched == resultsList_ && e->type() == QEvent::Leave) {
    modIO::MakeWindowDraggableByBackground(this, true);
  }
  return QMainWindow::eventFilter(watched, e);
}

void winSearch::SearchResultsList_KeyDown(const QString& key) {
  if (key == QStringLiteral("\r") || key == QStringLiteral("\n")) PushDownload(kDownload);
  if (key == QStringLiteral("\b") || key == QString(QChar(127))) resultsList_->RemoveSelectedRows();
}

void winSearch::SearchResultsList_DoubleClick() {
  PushDownload(kDownload);
}

// Calls the action directly instead of clicking, so it works even while the button is disabled.
// The timer cannot replace the caption in between, since both steps run in one turn of the event
// loop.
void winSearch::PushDownload(const QString& caption) {
  downloadBtn_->setText(caption);
  DownloadBtn_Action();
}

void winSearch::DownloadBtn_Action() {
  // Stays disabled until the next tick of DLBtnUpdater_Action, which enables it again if the list
  // has rows.
  downloadBtn_->setEnabled(false);
  SearchWindowHost* host = SearchWindowHost::Instance();
  if (downloadBtn_->text() == kDownloadAll) {
    // The question is asked only when automatic saving, iPod saving and printing are all off; with
    // any one of them on, all rows are queued at once.
    if (!modPrefs::save_autoExec && !modPrefs::ipod_autoExec && !modPrefs::print_autoExec &&
        !modMsg::ContinueConfirmation(
            QStringLiteral("本当にすべてダウンロードしますか？"),
            QStringLiteral("自動保存・自動iPod保存・自動印刷が全て無効のため、意味がありません。")))
      return;
    for (qint64 row = 0; row < resultsList_->RowCount(); ++row)
      host->AddQueue(resultsList_->Cell(row, ResultBox::kURL), nullptr);
    return;
  }
  for (qint64 row = 0; row < resultsList_->RowCount(); ++row)
    if (resultsList_->Selected(row)) host->AddQueue(resultsList_->Cell(row, ResultBox::kURL), nullptr);
}

// Runs on each timer tick and once from showEvent. Shift outranks the selection; without it, 0
// selected rows give the caption for all, 1 the plain one and 3 the one for the selection.
void winSearch::DLBtnUpdater_Action() {
  QString caption;
  bool enabled = true;
  if (resultsList_->RowCount() == 0) {
    caption = kDownload;
    enabled = false;
  } else if (platform::ShiftDown()) {
    caption = kDownloadAll;
  } else {
    const qint64 selected = resultsList_->SelCount();
    caption = selected == 1 ? kDownload : selected == 0 ? kDownloadAll : kDownloadSelected;
  }
  // Written only on a change, as this runs every 100 ms.
  if (downloadBtn_->text() != caption) downloadBtn_->setText(caption);
  if (downloadBtn_->isEnabled() != enabled) downloadBtn_->setEnabled(enabled);
}

void winSearch::SearchResultsList_ConstructContextualMenu(QMenu* base) {
  if (resultsList_->ListIndex() == -1) return;
  modContextualMenu::CreateBaseForResultsList(base, resultsList_);
}

// Items are told apart by object name, not by caption, so the menu's names must match these
// strings. A null item has an empty name and ends in the logged branch.
void winSearch::SearchResultsList_ContextualMenuAction(QAction* item) {
  const QString name = item ? item->objectName() : QString();
  const qint64 row = resultsList_->ListIndex();
  if (name == u"Download") {
    PushDownload(kDownload);
  } else if (name == u"DownloadAll") {
    PushDownload(kDownloadAll);
  } else if (name == u"CopyURL") {
    QApplication::clipboard()->setText(resultsList_->Cell(row, ResultBox::kURL));
  } else if (name == u"ShowURL") {
    // Only web pages are opened, whatever a site put into the address.
    const QString url = resultsList_->Cell(row, ResultBox::kURL);
    if (WebAddress::IsWeb(url))
      OpenInBrowser(url);
    else
      DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Refused to open a non-web address from the results"));
  } else if (name == u"FilterArtist") {
    const QString artist = resultsList_->Cell(row, ResultBox::kArtist);
    if (artist.isEmpty()) return;
    // The index goes first: its change signal runs FilterSelect_Change at once, which empties the
    // keyword field, and the artist set afterwards would otherwise be lost. If 6 is already chosen
    // no signal comes, and just the two lines below take effect.
    filterSelect_->setCurrentIndex(6);
    resultsList_->SetSentenceFilter(artist);
    winIncrementalSearch::instance()->KeywordField()->setText(artist);
  } else if (name == u"CancelFilter") {
    filterSelect_->setCurrentIndex(0);
  } else {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("BUG: undefined contextual menu item name (") + name + QStringLiteral(")"));
  }
}

void winSearch::SearchResultsList_HeaderMenu(QMenu* base) {
  modContextualMenu::CreateBaseForResultsListHeading(base, resultsList_);
}

void winSearch::SearchResultsList_HeaderMenuAction(QAction* item) {
  const QString name = item ? item->objectName() : QString();
  if (name == u"ToggleVisibleColumn") {
    const qint64 column = item->data().toLongLong();
    resultsList_->SetColumnVisible(column, !resultsList_->IsColumnVisible(column));
  } else if (name == u"ResetColumnSize") {
    // Both stored layouts are emptied here; StoreState fills them again from the list at the next
    // close.
    modPrefs::system_resultListColumnWidths.clear();
    resultsList_->ReloadPrefs();
    modPrefs::search_results_hidden_columns.clear();
    resultsList_->ReloadPrefs();
  } else {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("BUG: Undefined hitItem name \"") + name +
                                                 QStringLiteral("\" detected in MouseDown of SearchResultsList."));
  }
}

void winSearch::FilterSelect_Change() {
  const int index = filterSelect_->currentIndex();
  if (index == 6) {
    winIncrementalSearch* filter = winIncrementalSearch::instance();
    const QPoint origin = centralWidget()->mapToGlobal(QPoint(0, 0));
    // Places the keyword window 50 pixels below the popup, in screen coordinates: with the content
    // at (200, 100) and the popup at (420, 7), 20 high, it goes to (620, 177).
    filter->move(origin.x() + filterSelect_->x(), origin.y() + filterSelect_->y() + filterSelect_->height() + 50);
    filter->show();
    filter->KeywordField()->setFocus();
    filter->KeywordField()->setText(QString());
    // Lifts a rank filter left from A to E, so that the keyword alone narrows the list.
    resultsList_->SetRankFilter(-1);
    return;
  }
  winIncrementalSearch::instance()->hide();
  resultsList_->SetSentenceFilter(QString());
  // Indexed by popup entry: off gives -1, A gives 4, C gives 2 and E gives 0.
  static const qint64 ranks[] = {-1, 4, 3, 2, 1, 0};
  resultsList_->SetRankFilter(index >= 0 && index <= 5 ? ranks[index] : 0);
}

bool winSearch::ResultCount_MouseDown(Qt::MouseButton button, qint64 x, qint64 y) {
  return button == Qt::LeftButton && resultCount_->ClickedWithinText(x, y);
}

// The shown text is itself the state. A count text is kept in ResultCountText and gives way to the
// first hint, the next click shows the second, and the one after brings the count back. With no
// count kept, the two hints alternate.
void winSearch::ResultCount_MouseUp(qint64 x, qint64 y) {
  if (!resultCount_->ClickedWithinText(x, y)) return;
  const QString text = resultCount_->Text();
  if (text == InitialMessage1()) {
    resultCount_->SetText(InitialMessage2());
  } else if (text == InitialMessage2()) {
    resultCount_->SetText(ResultCountText.isEmpty() ? InitialMessage1() : ResultCountText);
  } else {
    ResultCountText = text;
    resultCount_->SetText(InitialMessage1());
  }
}
