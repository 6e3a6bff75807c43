// The toolbar's captions show whole on the main window, in the Japanese desktop's font, whatever the
// captions say and whatever state a button is in; pictures of the toolbar in each state are kept for a
// person to look at.

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <functional>

#include "MainWindowFixture.h"
#include "app/Translations.h"
#include "ui/menus/mainToolbarTemplate.h"

namespace mainwindowtest {
namespace {

const QString kFamily = QStringLiteral("Noto Sans CJK JP");

// A translation table for the toolbar's captions, as a language's table gives them to the program.
class ToolbarTable : public QTranslator {
 public:
  explicit ToolbarTable(const QStringList& captions) : captions_(captions) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    if (captions_.isEmpty() || qstrcmp(context, "modToolbar") != 0) return QString();
    const qsizetype at = QStringList{"Search", "Save", "Print", "Apply", "Stop"}.indexOf(QLatin1String(source));
    return at < 0 ? QString() : captions_.at(at);
  }

 private:
  QStringList captions_;
};

struct State {
  const char* name;
  std::function<void(winMain*, QAction*)> enter;
  std::function<void(winMain*, QAction*)> leave;
};

QToolButton* ButtonOf(winMain* w, QAction* item) {
  return static_cast<QToolButton*>(w->Toolbar()->ButtonOf(item));
}

// Each state a button can be in; the window itself enables a button only while its command can run.
const State kStates[] = {
    {"enabled", [](winMain*, QAction* item) { item->setEnabled(true); }, [](winMain*, QAction*) {}},
    {"hover",
     [](winMain* w, QAction* item) {
       item->setEnabled(true);
       QWidget* button = ButtonOf(w, item);
       QTest::mouseMove(button, button->rect().center());
       if (button->isVisible()) {
         EXPECT_TRUE(button->underMouse());
       }
     },
     [](winMain* w, QAction*) { QTest::mouseMove(w, QPoint(w->width() - 2, w->height() - 2)); }},
    {"pressed",
     [](winMain* w, QAction* item) {
       item->setEnabled(true);
       ButtonOf(w, item)->setDown(true);
     },
     [](winMain* w, QAction* item) { ButtonOf(w, item)->setDown(false); }},
    {"disabled", [](winMain*, QAction* item) { item->setEnabled(false); }, [](winMain*, QAction*) {}},
};

std::string Text(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QList<QAction*> Buttons(winMain* w) {
  mainToolbarTemplate* t = w->Toolbar();
  return {t->Search, t->Save, t->Print, t->iTunes, t->Stop};
}

// The window as drawn, with the toolbar's captions in their colour or in none.
QImage Picture(winMain* w, bool captions) {
  QToolBar* toolbar = w->mainToolbar();
  QPalette palette = toolbar->palette();
  if (!captions) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setColor(group, QPalette::ButtonText, Qt::transparent);
  }
  const QPalette kept = toolbar->palette();
  toolbar->setPalette(palette);
  const QImage picture = w->grab().toImage();
  toolbar->setPalette(kept);
  return picture;
}

// The ink of a text drawn where nothing cuts it.
QRect FreeInk(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 40, metrics.height() * 3, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(20, metrics.height() + metrics.ascent()), text);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// The caption's ink (the pixels that change with its colour alone) lies inside the part of its button
// that shows, off its edges, and is as tall and as wide as the same text drawn where nothing cuts it.
void ExpectWhole(winMain* w, QAction* item, const char* state) {
  SCOPED_TRACE(testing::Message() << state << " \"" << item->text().toStdString() << "\"");
  QWidget* button = ButtonOf(w, item);
  QToolBar* toolbar = w->mainToolbar();
  if (!button->isVisible()) {
    // No room left in the window's width: the button waits, whole, behind the toolbar's extension.
    auto* extension = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(extension && extension->isVisible());
    return;
  }
  const QRect area = QRect(button->mapTo(w, QPoint(0, 0)), button->size()) &
                     QRect(toolbar->mapTo(w, QPoint(0, 0)), toolbar->size()) & w->rect();
  ASSERT_FALSE(area.isEmpty());
  const QImage with = Picture(w, true);
  const QImage without = Picture(w, false);
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty()) << "no caption drawn";
  EXPECT_TRUE(area.adjusted(1, 1, -1, -1).contains(ink)) << "ink " << Text(ink) << " in " << Text(area);
  const QRect free = FreeInk(button->font(), item->text());
  EXPECT_GE(ink.height(), free.height() - 1) << "ink " << Text(ink) << ", uncut " << Text(free);
  EXPECT_GE(ink.width(), free.width() - 1) << "ink " << Text(ink) << ", uncut " << Text(free);
}

class ToolbarCaptionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    appFont_ = QApplication::font();
  }
  void TearDown() override {
    QApplication::setFont(appFont_);
    MainWindowTest::TearDown();
  }
  // A main window built and shown under the given application font and toolbar captions.
  winMain* Open(const QFont& font, const QStringList& captions) {
    delete winMain::existing();
    QApplication::setFont(font);
    ToolbarTable table(captions);
    QCoreApplication::installTranslator(&table);
    winMain* w = winMain::instance();
    QCoreApplication::removeTranslator(&table);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  QFont appFont_;
};

const QStringList kEnglish{"Search", "Save", "Print", "Apply", "Stop"};
// As the program's Japanese table gives them.
const QStringList kJapanese{U("検索"), U("保存"), U("印刷"), U("適用"), U("中止")};

TEST_F(ToolbarCaptionsTest, EveryCaptionShowsWholeInEveryState) {
  ASSERT_TRUE(QFontDatabase::hasFamily(kFamily));
  const QList<QStringList> captionSets{
      kEnglish,
      kJapanese,
      {U("歌詞検索"), U("保存 Qy"), U("印刷…"), U("Applying"), U("停止 gjpqy")},
  };
  QFont large(kFamily);
  large.setPixelSize(16);
  for (const QFont& font : {QFont(kFamily, 9), QFont(kFamily, 11), large}) {
    for (const QStringList& captions : captionSets) {
      SCOPED_TRACE(testing::Message() << font.toString().toStdString() << " " << captions.join(u' ').toStdString());
      winMain* w = Open(font, captions);
      QStringList shown;
      for (QAction* item : Buttons(w)) shown << item->text();
      ASSERT_EQ(shown, captions);
      for (const State& state : kStates) {
        for (QAction* item : Buttons(w)) {
          state.enter(w, item);
          ExpectWhole(w, item, state.name);
          state.leave(w, item);
        }
      }
    }
  }
}

// Pictures of the toolbar with the Japanese captions as the window opens and in each state (the pointer
// on Apply, Apply pressed), and one with the English captions.
TEST_F(ToolbarCaptionsTest, PicturesOfEachState) {
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/toolbar");
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto keep = [&](winMain* w, const QString& name) {
    const QRect bar(w->mainToolbar()->mapTo(w, QPoint(0, 0)), w->mainToolbar()->size());
    EXPECT_TRUE(Picture(w, true).copy(bar).save(folder + QStringLiteral("/toolbar-%1.png").arg(name)));
  };
  // Through the program's own Japanese table.
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  winMain* w = Open(QFont(kFamily, 9), {});
  Translations::Remove();
  QStringList shown;
  for (QAction* item : Buttons(w)) shown << item->text();
  EXPECT_EQ(shown, kJapanese);
  keep(w, QStringLiteral("as-opened"));
  QAction* apply = w->Toolbar()->iTunes;
  for (const State& state : kStates) {
    // Every button in the state, but the pointer and the press go to Apply alone.
    for (QAction* item : Buttons(w)) item->setEnabled(QLatin1String(state.name) != QLatin1String("disabled"));
    state.enter(w, apply);
    keep(w, QLatin1String(state.name));
    state.leave(w, apply);
  }
  keep(Open(QFont(kFamily, 9), kEnglish), QStringLiteral("english"));
}

}  // namespace
}  // namespace mainwindowtest
