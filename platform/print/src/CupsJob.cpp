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
#include "strings/PlatformTexts.h"

namespace print {

namespace {

// Where Qt's print dialog keeps the job options of its Options page on the
// printer (as name and value, one after the other).
constexpr auto DialogJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The reason the queue gives for its state: the one given when it was told
// to refuse jobs, or a message of its own; empty when it gives none or
// cannot be asked.
std::string queueReason(const QByteArray& queue) {
  std::string uri;
  if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr)) {
    if (const char* supported = cupsGetOption("printer-uri-supported", dest->num_options, dest->options))
      uri = supported;
    cupsFreeDests(1, dest);
  }
  if (uri.empty()) return {};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");  // takes the request
  std::string reason;
  if (ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO))
    if (const char* text = ippGetString(message, 0, nullptr)) reason = text;
  ippDelete(response);
  return reason;
}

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
  if (job > 0) return;
  // The printing system's answer, in its own words, before the next request
  // replaces it.
  std::string text = strings::platformText(strings::PlatformText::PrinterRefused,
                                           {printer.toStdString(), std::string(cupsLastErrorString())});
  if (const std::string reason = queueReason(queue); !reason.empty())
    text.append("\n").append(strings::platformText(strings::PlatformText::PrinterReason, {reason}));
  com::raise(errPrinter, text);
}

}  // namespace print
