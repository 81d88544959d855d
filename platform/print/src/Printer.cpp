// The printers and the default printer. A document is drawn into a PDF file
// in twips and handed to the printing system by EndDoc, which checks that the
// printer took it: a refused job is an error, never a silent loss.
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

#include "CupsJob.h"
#include "PictureData.h"
#include "com/Err.h"
#include "print/Printer.h"
#include "strings/PlatformTexts.h"

namespace print {

using strings::PlatformText;

// Program-wide objects: Printers counts the system's printers, and Printer gathers one document at
// a time.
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
  // With no default printer this raises errPrinterUnavailable. A printer reporting no valid
  // default size falls back to the page size QPrinter lays out for it.
  if (info.isNull()) com::raise(errPrinterUnavailable, strings::platformText(PlatformText::DefaultPrinterUnavailable));
  QPageSize size = info.defaultPageSize();
  if (!size.isValid()) size = QPrinter(info).pageLayout().pageSize();
  return {info.printerName(), size};
}

QSize sheetTwips(const QPageSize& size) {
  const QSizeF points = size.size(QPageSize::Point);
  // Converts through points: a sheet of 612 by 792 points becomes 12240 by 15840 twips.
  return {static_cast<int>(std::lround(points.width() * TwipsPerPoint)),
          static_cast<int>(std::lround(points.height() * TwipsPerPoint))};
}

}  // namespace

// One open print job, in which the painter draws through the writer into the temporary PDF file.
// The destructor ends an active painter before the writer and file it draws into are destroyed.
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

// The size comes from the open document's sheet, or else from the default printer, which raises
// when there is none.
long PrinterObject::Width() { return sheetTwips(doc_ ? doc_->sheet.size : defaultSheet().size).width(); }
long PrinterObject::Height() { return sheetTwips(doc_ ? doc_->sheet.size : defaultSheet().size).height(); }

void PrinterObject::PaintPicture(const print::Picture& picture, long x, long y, long width, long height) {
  if (picture.empty()) com::raise(InvalidPicture);
  // The first picture opens the document; later pictures are drawn on the same page of it, at x,
  // y, width and height in twips.
  if (!doc_) {
    auto doc = std::make_unique<Document>();
    doc->sheet = defaultSheet();
    doc->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tensiwin-print-XXXXXX.pdf"));
    if (!doc->file.open())
      com::raise(errPrinter, strings::platformText(PlatformText::PrintDocumentNotWritten, {doc->file.errorString().toStdString()}));
    doc->writer = std::make_unique<QPdfWriter>(&doc->file);
    doc->writer->setResolution(TwipsPerInch);  // one unit of the page is one twip
    doc->writer->setPageLayout(QPageLayout(doc->sheet.size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    doc->writer->setCreator(QCoreApplication::applicationName());
    if (!doc->painter.begin(doc->writer.get())) com::raise(errPrinter, strings::platformText(PlatformText::PrintDocumentNotStarted));
    // doc_ is set only once the painter has begun, so a failure above leaves no half-opened
    // document behind.
    doc_ = std::move(doc);
  }
  doc_->painter.setRenderHint(QPainter::SmoothPixmapTransform);
  doc_->painter.drawImage(QRectF(x, y, width, height), picture.data()->image);
}

void PrinterObject::EndDoc() {
  if (!doc_) return;
  // doc_ is released before anything can raise, so a failed end or submission still clears the
  // job, and the next PaintPicture starts a new document.
  const std::unique_ptr<Document> doc = std::move(doc_);
  if (!doc->painter.end() || !doc->file.flush()) com::raise(errPrinter, strings::platformText(PlatformText::PrintDocumentNotFinished));

  // The sheet's page size key goes along as the media option.
  submitPdf(doc->sheet.printer, doc->file.fileName(), QCoreApplication::applicationName(),
            {{"media", doc->sheet.size.key().toUtf8()}});
}

// Drops the job unprinted: the Document destructor ends the painter, and QTemporaryFile removes
// its file by default.
void PrinterObject::KillDoc() { doc_.reset(); }

}  // namespace print
