// The printers and the default printer. A document is drawn into a PDF file
// in twips and handed to the printing system by EndDoc, which checks that the
// printer took it: a refused job is an error, never a silent loss.
#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cmath>

#include "PictureData.h"
#include "com/Err.h"
#include "print/Printer.h"

namespace print {

PrintersCollection Printers;
PrinterObject Printer;

int PrintersCollection::Count() const { return static_cast<int>(QPrinterInfo::availablePrinterNames().size()); }

namespace {

constexpr int TwipsPerInch = 1440;
constexpr double TwipsPerPoint = 20.0;
constexpr long InvalidPicture = 481;

struct Sheet {
  QString printer;
  QPageSize size;
};

Sheet defaultSheet() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) com::raise(errPrinterUnavailable, "The default printer cannot be opened.");
  QPageSize size = info.defaultPageSize();
  if (!size.isValid()) size = QPrinter(info).pageLayout().pageSize();
  return {info.printerName(), size};
}

QSize sheetTwips(const QPageSize& size) {
  const QSizeF points = size.size(QPageSize::Point);
  return {static_cast<int>(std::lround(points.width() * TwipsPerPoint)),
          static_cast<int>(std::lround(points.height() * TwipsPerPoint))};
}

}  // namespace

struct PrinterObject::Document {
  Sheet sheet;
  QTemporaryFile file;
  std::unique_ptr<QPdfWriter> writer;
  QPainter painter;
  ~Document() {
    if (painter.isActive()) painter.end();
  }
};

PrinterObject::PrinterObject() = default;
PrinterObject::~PrinterObject() = default;

long PrinterObject::Width() { return sheetTwips(doc_ ? doc_->sheet.size : defaultSheet().size).width(); }
long PrinterObject::Height() { return sheetTwips(doc_ ? doc_->sheet.size : defaultSheet().size).height(); }

void PrinterObject::PaintPicture(const print::Picture& picture, long x, long y, long width, long height) {
  if (picture.empty()) com::raise(InvalidPicture, "Invalid picture");
  if (!doc_) {
    auto doc = std::make_unique<Document>();
    doc->sheet = defaultSheet();
    doc->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tensiwin-print-XXXXXX.pdf"));
    if (!doc->file.open())
      com::raise(errPrinter, "The print document cannot be written: " + doc->file.errorString().toStdString());
    doc->writer = std::make_unique<QPdfWriter>(&doc->file);
    doc->writer->setResolution(TwipsPerInch);  // one unit of the page is one twip
    doc->writer->setPageLayout(QPageLayout(doc->sheet.size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    doc->writer->setCreator(QCoreApplication::applicationName());
    if (!doc->painter.begin(doc->writer.get())) com::raise(errPrinter, "The print document cannot be started.");
    doc_ = std::move(doc);
  }
  doc_->painter.setRenderHint(QPainter::SmoothPixmapTransform);
  doc_->painter.drawImage(QRectF(x, y, width, height), picture.data()->image);
}

void PrinterObject::EndDoc() {
  if (!doc_) return;
  const std::unique_ptr<Document> doc = std::move(doc_);
  if (!doc->painter.end() || !doc->file.flush()) com::raise(errPrinter, "The print document cannot be finished.");

  // A printer name may carry an instance after "/"; the system prints to the
  // printer itself.
  const QByteArray printer = doc->sheet.printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
  const QByteArray file = QFile::encodeName(doc->file.fileName());
  const QByteArray title = QCoreApplication::applicationName().toUtf8();
  const QByteArray media = doc->sheet.size.key().toUtf8();
  cups_option_t* options = nullptr;
  const int count = cupsAddOption("media", media.constData(), 0, &options);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.constData(), file.constData(), title.constData(), count,
                                 options);
  cupsFreeOptions(count, options);
  if (job <= 0)
    com::raise(errPrinter, "The printer " + doc->sheet.printer.toStdString() +
                               " did not take the document: " + std::string(cupsLastErrorString()));
}

void PrinterObject::KillDoc() { doc_.reset(); }

}  // namespace print
