// The program's windows on a desktop with a window manager: where new
// windows are placed, and message boxes wide enough for their titles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "support/Waits.h"
#include "statistics/ExtremeListWindow.h"
#include "support/Desktop.h"
#include "support/MainWindowTest.h"

namespace {

using support::frameOf;
using support::framed;
using support::hasFrame;

class DesktopTest : public support::MainWindowTest {};

TEST_F(DesktopTest, NewWindowsCascadeFromTheLastInsideTheScreen) {
  db().readings(1, 40);
  Form1& f = start();
  ASSERT_TRUE(framed(f.widget()));
  std::vector<QWidget*> windows{f.widget()};
  const std::vector<std::pair<forms::CommandButton*, std::function<forms::Form&()>>> lists{
      {&f.MAX301[0], []() -> forms::Form& { return Form4::instance(); }},
      {&f.MIN301[0], []() -> forms::Form& { return Form6::instance(); }},
      {&f.MAX302[0], []() -> forms::Form& { return Form7::instance(); }},
      {&f.MIN302[0], []() -> forms::Form& { return Form8::instance(); }}};
  for (const auto& [button, window] : lists) {
    button->click();
    ASSERT_TRUE(framed(window().widget())) << window().Caption();
    windows.push_back(window().widget());
  }
  ASSERT_EQ(boxes.count(), 0u);

  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (size_t i = 0; i < windows.size(); ++i) {
    const QRect frame = frameOf(windows[i]);
    SCOPED_TRACE(windows[i]->windowTitle().toStdString());
    EXPECT_TRUE(screen.contains(frame)) << "inside the screen";
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(frame.topLeft(), frameOf(windows[j]).topLeft())
          << "on the spot of " << windows[j]->windowTitle().toStdString();
    if (i > 0) {
      // Down and right of the window before it, by a title bar at most
      // twice over: the title of each stays in sight.
      const QPoint step = frame.topLeft() - frameOf(windows[i - 1]).topLeft();
      const int titleBar = windows[i]->windowHandle()->frameMargins().top();
      EXPECT_GT(step.x(), 0);
      EXPECT_GT(step.y(), 0);
      EXPECT_LE(step.y(), 2 * titleBar);
    }
  }
}

TEST_F(DesktopTest, AMessageBoxIsAsWideAsItsTitleUnderTheWindowManagersFrame) {
  Form1& f = start();
  ASSERT_TRUE(framed(f.widget()));
  forms::setMsgBoxHandler({});  // the real box

  // Once the box is framed its sizes are read and it is answered; a box
  // that is not framed in time is answered all the same.
  QRect frame;
  int titleBar = 0;
  QString title;
  QElapsedTimer waited;
  waited.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (!box) return;
    if (hasFrame(box)) {
      frame = frameOf(box);
      titleBar = box->windowHandle()->frameMargins().top();
      title = box->windowTitle();
    } else if (waited.elapsed() < 20000) {
      return;
    }
    watch.stop();
    box->done(QMessageBox::Ok);
  });
  watch.start(50);
  forms::MsgBox("No Data!!", forms::vbExclamation, forms::MessageTitle);
  ASSERT_EQ(title, QString::fromLatin1(forms::MessageTitle)) << "the box was not framed in time";

  // The title bar holds the window's icon and buttons beside the title,
  // each about as wide as the bar is high.
  QFont font(QString::fromLatin1(support::Desktop::TitleFont), support::Desktop::TitlePointSize);
  font.setBold(support::Desktop::TitleBold);
  const int needed = QFontMetrics(font).horizontalAdvance(title) + support::Desktop::TitleButtons * titleBar;
  EXPECT_GE(frame.width(), needed) << "title " << QFontMetrics(font).horizontalAdvance(title) << " px, bar "
                                   << titleBar << " px high";
}

}  // namespace
