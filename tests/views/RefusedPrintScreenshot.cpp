// Saves the message of a print that the printer refuses, as a person meets
// it: a private printing system whose only printer, the default, refuses
// jobs with a reason of its own; the program started on a new data folder
// with 40 readings in zone 1; the readings report opened and printed; the
// message box grabbed once it is drawn.
//
//   refused-print-screenshot <file.png> [language mode] [reason]
//
// Language mode "1" follows the system language (LANG), "2" (the default)
// is English. The printing system needs root (the PDF printer's driver
// prints for root only), as the printing tests do.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/CupsServer.h"
#include "support/FixtureDb.h"
#include "support/TempDataFolder.h"
#include "views/DataReport1.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: refused-print-screenshot <file.png> [language mode] [reason]\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  support::TempDataFolder folder;
  folder.writeLanguageMode(argc > 2 ? argv[2] : "2");
  support::FixtureDb db(folder.database());
  db.patient(1, "Ann", "Lee").patient(2, "Zone2", "").patient(3, "Zone3", "");
  db.readings(1, 40, "Ann", "Lee");

  std::optional<support::CupsServer> cups;
  try {
    cups.emplace();
    cups->addPdfPrinter();
    cups->rejectJobs("TensiwinPDF", argc > 3 ? argv[3] : "Tray 2 is out of paper");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no printing system: %s\n", e.what());
    return 1;
  }

  forms::Application application(argc, argv);
  // Any other message would wait for an answer nobody gives: report it.
  forms::setMsgBoxHandler([](const forms::MsgBoxCall& call) {
    std::fprintf(stderr, "message: %s\n", call.prompt.c_str());
    return forms::vbOK;
  });
  forms::guarded([] {
    Form1::instance().Show();
    Form1::instance().print2.click();
  });
  if (!forms::exists<DataReport1>() || !DataReport1::instance().Visible()) {
    std::fprintf(stderr, "the report did not open\n");
    return 1;
  }

  forms::setMsgBoxHandler({});
  bool saved = false;
  QTimer grab;
  QObject::connect(&grab, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    grab.stop();
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("%s\n", box->text().toStdString().c_str());
    saved = box->grab().save(file, "PNG");
    box->close();
  });
  grab.start(50);
  forms::guarded([] { DataReport1::instance().PrintReport(false); });
  forms::discardAll();
  return saved ? 0 : 1;
}
