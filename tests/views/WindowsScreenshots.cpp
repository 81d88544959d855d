// Saves a picture of every window of the program, for looking over their
// layouts: a new data folder with a few hundred readings in each zone, the
// program started on it in one zone layout, the statistics buttons of one
// tab pressed (so the result boxes are filled and the four result lists
// open), then the chart (all readings, then 6 AM to 9 AM), the zone-name
// editor, the delete dialog, the readings report, the save window over
// staged readings and a message box, each grabbed once it is drawn.
//
//   windows-screenshots <folder> [layout 1|2|3] [language mode] [tab]
//
// The pictures are named after the window, the layout and the tab
// ("form1-L3t0-results.png", "form2-L3t0.png"...); "form1-L3t0-focus.png"
// shows the main window with the keyboard's focus on "View Chart",
// "report-L3t0-focus.png" the report window with it on Print. Language mode "1"
// follows the system language (LANG), "2" (the default) is English. The
// layout defaults to 3, the tab to 0.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "download/Form5.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "statistics/ExtremeListWindow.h"
#include "support/FixtureDb.h"
#include "support/TempDataFolder.h"
#include "views/DataReport1.h"
#include "views/Form2.h"
#include "views/Form3.h"
#include "views/Form9.h"

namespace {

std::string folder;
int failures = 0;

void settle() {
  for (int i = 0; i < 20; ++i) {
    forms::processEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

void save(QWidget* window, const std::string& name) {
  settle();
  const std::string file = folder + "/" + name + ".png";
  if (!window->grab().save(QString::fromStdString(file), "PNG")) {
    std::fprintf(stderr, "not saved: %s\n", file.c_str());
    ++failures;
    return;
  }
  std::printf("%s %dx%d\n", file.c_str(), window->width(), window->height());
}

template <class F>
void saveOpen(const std::string& name) {
  if (forms::exists<F>() && forms::instance<F>().Visible()) return save(forms::instance<F>().widget(), name);
  std::fprintf(stderr, "not open: %s\n", name.c_str());
  ++failures;
}

template <class F>
void close() {
  forms::guarded([] {
    if (forms::exists<F>()) forms::instance<F>().Unload();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: windows-screenshots <folder> [layout 1|2|3] [language mode] [tab]\n");
    return 2;
  }
  folder = argv[1];
  const int layout = argc > 2 ? std::atoi(argv[2]) : 3;
  const int tab = argc > 4 ? std::atoi(argv[4]) : 0;
  if (layout < 1 || layout > 3 || tab < 0 || tab >= layout) {
    std::fprintf(stderr, "layout 1 to 3, and a tab the layout has\n");
    return 2;
  }
  support::TempDataFolder data;
  data.writeLanguageMode(argc > 3 ? argv[3] : "2");
  support::FixtureDb db(data.database());
  db.settings(layout);
  db.patient(1, "Margaret", "Richardson").patient(2, "Zone2", "").patient(3, "Christopher", "Montgomery");
  db.readings(1, 300, "Margaret", "Richardson").readings(2, 250, "Zone2", "");
  db.readings(3, 400, "Christopher", "Montgomery");

  forms::Application application(argc, argv);
  // Until the message box's own turn, a message is reported and answered.
  forms::setMsgBoxHandler([](const forms::MsgBoxCall& call) {
    std::fprintf(stderr, "message: %s\n", call.prompt.c_str());
    ++failures;
    return forms::vbOK;
  });
  Form1& f = Form1::instance();
  const std::string tag = "L" + std::to_string(layout) + "t" + std::to_string(tab);
  forms::guarded([&] {
    f.Show();
    if (layout == 2) f.main2.setTab(tab);
    if (layout == 3) f.main3.setTab(tab);
  });
  save(f.widget(), "form1-" + tag);
  // The keyboard's focus on "View Chart", reached with Tab as a person
  // does from the first control.
  f.widget()->activateWindow();
  settle();
  for (int i = 0; i < 10 && !f.view1.HasFocus(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &tab);
  }
  if (f.view1.HasFocus() && QApplication::focusWidget() == f.view1.widget()) {
    save(f.widget(), "form1-" + tag + "-focus");
  } else {
    std::fprintf(stderr, "no keyboard focus on the main window\n");
    ++failures;
  }
  forms::guarded([&] {
    if (layout == 1) {
      for (forms::CommandButton* b : {&f.AVG101, &f.MAX101, &f.MIN101, &f.MAX102, &f.MIN102}) b->click();
    } else if (layout == 2) {
      for (auto* b : {&f.AVG201, &f.MAX201, &f.MIN201, &f.MAX202, &f.MIN202}) (*b)[tab].click();
    } else {
      for (auto* b : {&f.AVG301, &f.MAX301, &f.MIN301, &f.MAX302, &f.MIN302}) (*b)[tab].click();
    }
  });
  save(f.widget(), "form1-" + tag + "-results");
  saveOpen<Form4>("form4-" + tag);
  saveOpen<Form6>("form6-" + tag);
  saveOpen<Form7>("form7-" + tag);
  saveOpen<Form8>("form8-" + tag);
  close<Form4>();
  close<Form6>();
  close<Form7>();
  close<Form8>();

  forms::guarded([&] { f.view1.click(); });
  saveOpen<Form2>("form2-" + tag);
  forms::guarded([] {
    if (!forms::exists<Form2>()) return;
    Form2& chart = Form2::instance();
    chart.Combo3.pick(6);  // 6 AM
    chart.Combo4.pick(8);  // 9 AM
    chart.Command4.click();
  });
  saveOpen<Form2>("form2-" + tag + "-period");
  close<Form2>();

  forms::guarded([&] { f.EDIT1.click(); });
  saveOpen<Form3>("form3-" + tag);
  close<Form3>();

  forms::guarded([&] { f.del1.click(); });
  saveOpen<Form9>("form9-" + tag);
  close<Form9>();

  forms::guarded([&] { f.print2.click(); });
  saveOpen<DataReport1>("report-" + tag);
  // The keyboard's focus on the report window's Print, reached with Tab
  // from the page (past the end of the toolbar, back to its first button).
  if (forms::exists<DataReport1>()) {
    QWidget* report = DataReport1::instance().widget();
    report->activateWindow();
    settle();
    QWidget* print = report->findChild<QWidget*>(QStringLiteral("printButton"));
    if (QWidget* page = report->findChild<QWidget*>(QStringLiteral("reportScroll"))) page->setFocus();
    for (int i = 0; i < 20 && print && QApplication::focusWidget() != print; ++i) {
      QWidget* focus = QApplication::focusWidget();
      if (!focus) break;
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(focus, &tab);
    }
    if (print && QApplication::focusWidget() == print) {
      save(report, "report-" + tag + "-focus");
    } else {
      std::fprintf(stderr, "no keyboard focus on the report window's Print\n");
      ++failures;
    }
  }
  close<DataReport1>();

  // The save window over 40 readings staged for the tab's zone, as a
  // download leaves them.
  db.staged(40);
  db.exec("UPDATE savedata SET Remark = ?", {"0" + std::to_string(tab + 1)});
  forms::guarded([&] {
    f.guardedButtons(false, true);
    forms::instance<Form5>().Show();
  });
  saveOpen<Form5>("form5-" + tag);
  close<Form5>();

  // A real message box: "Average" by date over today, where no reading is.
  forms::setMsgBoxHandler({});
  QTimer answer;
  bool answered = false;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      answer.stop();
      answered = true;
      save(box, "message-" + tag);
      box->close();
    }
  });
  answer.start(50);
  forms::guarded([&] {
    if (layout == 1) {
      f.Option101.setValue(true);
      f.AVG101.click();
    } else if (layout == 2) {
      f.Option201[tab].setValue(true);
      f.AVG201[tab].click();
    } else {
      f.Option301[tab].setValue(true);
      f.AVG301[tab].click();
    }
  });
  if (!answered) {
    std::fprintf(stderr, "no message box\n");
    ++failures;
  }
  forms::discardAll();
  return failures == 0 ? 0 : 1;
}
