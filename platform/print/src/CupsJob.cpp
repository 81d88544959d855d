#include "CupsJob.h"

#include <cups/cups.h>

#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <string>

#include "com/Err.h"
#include "print/Printer.h"

namespace print {

namespace {

// Where Qt's print dialog keeps the job options of its Options page on the
// printer (as name and value, one after the other).
constexpr auto DialogJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

JobOptions jobOptions(const QPrinter& printer) {
  JobOptions options;
  const QPageLayout layout = printer.pageLayout();
  options.emplace_back("media", layout.pageSize().key().toUtf8());
  const int copies = printer.copyCount();
  if (copies > 1) {
    options.emplace_back("copies", QByteArray::number(copies));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  const bool portrait = layout.orientation() == QPageLayout::Portrait;
  switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
      options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
      break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
  }
  if (!portrait) options.emplace_back("landscape", "");
  if (const QPrintEngine* engine = printer.printEngine()) {
    const QStringList dialog = engine->property(DialogJobOptions).toStringList();
    for (qsizetype i = 0; i + 1 < dialog.size(); i += 2) options.emplace_back(dialog[i].toUtf8(), dialog[i + 1].toUtf8());
  }
  return options;
}

void submitPdf(const QString& printer, const QString& pdf, const QString& title, const JobOptions& options) {
  const QByteArray queue = printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  const QByteArray file = QFile::encodeName(pdf);
  const QByteArray name = title.toUtf8();
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const auto& [option, value] : options) count = cupsAddOption(option.constData(), value.constData(), count, &cupsOptions);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), file.constData(), name.constData(), count,
                                 cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  if (job <= 0)
    com::raise(errPrinter, "The printer " + printer.toStdString() +
                               " did not take the document: " + std::string(cupsLastErrorString()));
}

}  // namespace print
