// The data report: its definition, the rows it shows, its pages, the report
// window's viewer and printing.
//
// The report reads its rows from its record set as pages need them: the
// viewer paints the one page on show, so the first page of a report of any
// length shows once its rows and the row count are read; printing paints
// every page into the printer.
#include "print/DataReport.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <functional>

#include "CupsJob.h"
#include "ado/Adodc.h"
#include "com/Err.h"
#include "forms/Runtime.h"
#include "print/Paging.h"
#include "print/Printer.h"
#include "strings/PlatformTexts.h"

namespace print {

using strings::PlatformText;

namespace {

constexpr long SubscriptOutOfRange = 9;
constexpr long NoSuchProperty = 438;
constexpr long ObjectNotSet = 91;
constexpr double TwipsPerInch = 1440.0;
constexpr double TwipsPerPoint = 20.0;

// Faces for the characters the report's own family lacks (Chinese texts).
const QStringList CjkFaces = {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC")};

QString q(const std::string& s) { return QString::fromStdString(s); }

// The toolbar says what Qt's own print preview says, in Qt's words, so it
// speaks the language of Qt's translations.
QString previewWord(const char* word) { return QCoreApplication::translate("QPrintPreviewDialog", word); }

}  // namespace

// ---- Definition ------------------------------------------------------------------

ReportControl::ReportControl(Kind kind, std::string name, long left, long top, long width, long height,
                             std::string text)
    : kind_(kind), name_(std::move(name)), left_(left), top_(top), width_(width), height_(height),
      text_(std::move(text)) {}

const std::string& ReportControl::Caption() const {
  if (kind_ != Kind::Label) com::raise(NoSuchProperty);
  return text_;
}

void ReportControl::setWidth(long width) { width_ = width; }

void ReportControl::setCaption(const std::string& caption) {
  if (kind_ != Kind::Label) com::raise(NoSuchProperty);
  text_ = caption;
}

ReportSection::ReportSection(std::string name, Kind kind, long height, std::vector<ReportControl> controls)
    : name_(std::move(name)), kind_(kind), height_(height), controls_(std::move(controls)) {}

ReportControl& ReportSection::Controls(const std::string& name) {
  for (ReportControl& c : controls_)
    if (c.Name() == name) return c;
  com::raise(SubscriptOutOfRange, strings::platformText(PlatformText::ReportNoControl, {name_, name}));
}

// ---- The report --------------------------------------------------------------------

class PageView;

// The scroll area of the viewer: a page fitted to the window follows the
// window's size.
class PageScroll : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    if (resized) resized();
  }
};

struct DataReport::Impl {
  DataReport* report = nullptr;
  std::vector<ReportSection> sections;
  QString family = QStringLiteral("Arial");
  mutable QString face;  // the installed face the system gives for family
  double points = 8.25;
  ado::Recordset* source = nullptr;
  int sourceListener = 0;
  // The record set's field of each text box of the detail section, as
  // Refresh found them; empty until then, and again when the record set is
  // rebuilt under the report (its fields may differ), so no stale row shows.
  std::vector<int> fields;
  bool bound = false;
  bool paintFailed = false;  // reported once; the next Refresh clears it
  std::unique_ptr<QPrinter> printer;  // the paper, and where the report prints

  // The viewer, once the window has loaded.
  PageView* view = nullptr;
  PageScroll* scroll = nullptr;
  QSpinBox* pageBox = nullptr;
  QLabel* pageTotal = nullptr;
  QComboBox* zoom = nullptr;
  long current = 1;

  const ReportSection* section(ReportSection::Kind kind) const {
    for (const ReportSection& s : sections)
      if (s.kind() == kind) return &s;
    return nullptr;
  }
  long height(ReportSection::Kind kind) const {
    const ReportSection* s = section(kind);
    return s ? s->Height() : 0;
  }

  QPrinter& paper() {
    if (!printer) {
      printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
      printer->setFullPage(true);
    }
    return *printer;
  }

  // The sheet of a printer in twips.
  static QSizeF sheet(const QPrinter& p) {
    return p.pageLayout().fullRect(QPageLayout::Point).size() * TwipsPerPoint;
  }

  PageGeometry geometry(const QPrinter& p) const {
    PageGeometry g;
    g.pageHeight = std::lround(sheet(p).height());
    g.topMargin = report->TopMargin;
    g.bottomMargin = report->BottomMargin;
    g.headerHeight = height(ReportSection::Kind::PageHeader);
    g.detailHeight = height(ReportSection::Kind::Detail);
    g.footerHeight = height(ReportSection::Kind::PageFooter);
    return g;
  }

  // The rows the report shows: its record set's rows from the last
  // Refresh on. The count is exact before the rows are all read.
  long rows() const { return bound ? source->RecordCount() : 0; }
  QString cell(long row, int column) const { return QString::fromStdString(source->cellText(row, fields[column])); }
  // Reads the rows of a page, so that a failure to read them comes up in
  // the action that asked for the page, not while it is painted.
  void readPage(const PageGeometry& g, long page) const {
    const PageRows on = rowsOnPage(page, rows(), rowsPerPage(g));
    if (on.count > 0 && !fields.empty()) source->cellText(on.first + on.count - 1, fields.front());
  }

  long pages(const QPrinter& p) const { return pageCount(rows(), rowsPerPage(geometry(p))); }

  QFont font() const {
    // A family list passes over a family that the system only knows as an
    // alias (Arial, for a metric-compatible face): ask for the face itself.
    if (face.isEmpty()) face = QFontInfo(QFont(family)).family();
    QFont f;
    f.setFamilies(QStringList{face} + CjkFaces);
    // The painter works in twips: the size is given in them.
    f.setPixelSize(static_cast<int>(std::lround(points * TwipsPerPoint)));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  }

  // One page, painted in twips from the sheet's top-left corner.
  void paintPage(QPainter& p, const PageGeometry& g, long page, long totalPages) const {
    p.setFont(font());
    p.setPen(Qt::black);
    const auto place = [&](const ReportControl& c, long sectionTop, const QString& text) {
      const QRectF box(report->LeftMargin + c.Left(), sectionTop + c.Top(), c.Width(), c.Height());
      p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    const auto labels = [&](const ReportSection* s, long top) {
      if (!s) return;
      for (const ReportControl& c : s->controls())
        if (c.kind() == ReportControl::Kind::Label) place(c, top, q(fillPageFields(c.Caption(), page, totalPages)));
    };
    labels(section(ReportSection::Kind::PageHeader), g.topMargin);
    if (const ReportSection* detail = section(ReportSection::Kind::Detail)) {
      const PageRows on = rowsOnPage(page, rows(), rowsPerPage(g));
      for (long i = 0; i < on.count; ++i) {
        const long top = g.topMargin + g.headerHeight + i * g.detailHeight;
        int column = 0;
        for (const ReportControl& c : detail->controls()) {
          if (c.kind() == ReportControl::Kind::TextBox)
            place(c, top, cell(on.first + i, column++));
          else
            place(c, top, q(fillPageFields(c.Caption(), page, totalPages)));
        }
      }
    }
    labels(section(ReportSection::Kind::PageFooter), footerTop(g));
  }

  // Paints the pages the printer's settings ask for (all, or a range) on
  // target, a printer or a PDF laid out as the printer's paper; false when
  // the range holds none of the report's pages.
  bool paintPages(const QPrinter& settings, QPagedPaintDevice& target) const {
    const PageGeometry g = geometry(settings);
    const long total = pageCount(rows(), rowsPerPage(g));
    const bool range = settings.printRange() == QPrinter::PageRange && settings.fromPage() > 0;
    const long first = range ? settings.fromPage() : 1;
    const long last = range ? std::min<long>(settings.toPage(), total) : total;
    if (first > last) return false;  // pages the report does not have
    QPainter p;
    if (!p.begin(&target)) com::raise(errPrinterUnavailable, strings::platformText(PlatformText::PrinterUnavailable));
    const double scale = target.logicalDpiX() / TwipsPerInch;
    for (long page = first; page <= last; ++page) {
      if (page > first && !target.newPage()) com::raise(errPrinter, strings::platformText(PlatformText::ReportNotPrinted));
      p.save();
      p.scale(scale, scale);
      paintPage(p, g, page, total);
      p.restore();
    }
    if (!p.end()) com::raise(errPrinter, strings::platformText(PlatformText::ReportNotPrinted));
    return true;
  }

  // A printer of the printing system gets the report as one PDF job, with
  // the copies, sides, paper and job options of its settings, once the
  // document is written whole; the system's answer decides whether it was
  // printed. A file chosen in the print dialog is written by Qt itself.
  void printOn(QPrinter& target) {
    if (target.outputFormat() == QPrinter::PdfFormat) {
      if (paintPages(target, target) && target.printerState() == QPrinter::Error)
        com::raise(errPrinter, strings::platformText(PlatformText::ReportNotPrinted));
      return;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tensiwin-report-XXXXXX.pdf"));
    if (!file.open()) com::raise(errPrinter, strings::platformText(PlatformText::PrintDocumentNotWritten, {file.errorString().toStdString()}));
    bool printed = false;
    {
      QPdfWriter pdf(&file);
      pdf.setResolution(static_cast<int>(TwipsPerInch));  // one unit of the page is one twip
      const QPageLayout layout = target.pageLayout();
      pdf.setPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0)));
      pdf.setTitle(target.docName());
      pdf.setCreator(QCoreApplication::applicationName());
      printed = paintPages(target, pdf);
    }
    if (!printed) return;
    if (!file.flush()) com::raise(errPrinter, strings::platformText(PlatformText::PrintDocumentNotFinished));
    submitPdf(target.printerName(), file.fileName(), target.docName(), jobOptions(target));
  }

  void buildViewer(QWidget* window);
  void arrangeKeys(QToolBar* bar, const std::vector<QAction*>& buttons);
  void relayout();
  void showPage(long page);
  double zoomScale();
};

// The page on show, painted at the zoom of the viewer.
class PageView : public QWidget {
 public:
  explicit PageView(DataReport::Impl* report) : report_(report) {
    setObjectName(QStringLiteral("reportPage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double scale = report_->zoomScale();
    p.scale(scale, scale);
    QPrinter& paper = report_->paper();
    try {
      report_->paintPage(p, report_->geometry(paper), report_->current, report_->pages(paper));
    } catch (const com::RuntimeError& e) {
      // Rows that cannot be read leave the page unfinished; the user is told
      // once, through the guard, after the paint.
      if (report_->paintFailed) return;
      report_->paintFailed = true;
      forms::post([number = e.number(), text = e.description()] { com::raise(number, text); });
    }
  }

 private:
  DataReport::Impl* report_;
};

double DataReport::Impl::zoomScale() {
  const double pixelsPerTwip = (view ? view->logicalDpiX() : 96) / TwipsPerInch;
  const QString choice = zoom ? zoom->currentData().toString() : QStringLiteral("100");
  if (scroll && (choice == QLatin1String("width") || choice == QLatin1String("page"))) {
    const QSizeF sheetTwips = sheet(paper());
    const QSize room = scroll->viewport()->size() - QSize(24, 24);
    const double byWidth = room.width() / sheetTwips.width();
    const double byHeight = room.height() / sheetTwips.height();
    return std::max(0.05 * pixelsPerTwip, choice == QLatin1String("width") ? byWidth : std::min(byWidth, byHeight));
  }
  return pixelsPerTwip * choice.toDouble() / 100.0;
}

void DataReport::Impl::relayout() {
  if (!view) return;
  const long total = pages(paper());
  current = std::clamp(current, 1L, total);
  {
    const QSignalBlocker block(pageBox);
    pageBox->setRange(1, static_cast<int>(total));
    pageBox->setValue(static_cast<int>(current));
  }
  pageTotal->setText(QStringLiteral(" / %1 ").arg(total));
  const QSizeF size = sheet(paper()) * zoomScale();
  view->setFixedSize(QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))));
  view->update();
}

void DataReport::Impl::showPage(long page) {
  readPage(geometry(paper()), std::clamp(page, 1L, pages(paper())));
  current = page;
  relayout();
  if (scroll) scroll->verticalScrollBar()->setValue(0);
}

// A box of the toolbar would take some of the viewer's keys for its own text
// (Ctrl+Home and Ctrl+End move within the page number): in the viewer they
// turn the pages wherever the focus is.
class ViewerKeysFirst : public QObject {
 public:
  ViewerKeysFirst(QObject* parent, std::vector<QAction*> actions) : QObject(parent), actions_(std::move(actions)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QAction* a : actions_)
      if (a->shortcut() == pressed) return true;  // left unclaimed: the action's shortcut takes it
    return false;
  }

 private:
  std::vector<QAction*> actions_;
};

// Tab reaches every button of the toolbar, in the order they stand, with
// the boxes and the page (the window's keyboard walks them all as it does
// the controls of the program's other windows).
void DataReport::Impl::arrangeKeys(QToolBar* bar, const std::vector<QAction*>& buttons) {
  for (QAction* a : buttons) {
    QWidget* button = bar->widgetForAction(a);
    button->setObjectName(a->objectName().replace(QLatin1String("Action"), QLatin1String("Button")));
    button->setFocusPolicy(Qt::TabFocus);
  }
  pageBox->installEventFilter(new ViewerKeysFirst(pageBox, buttons));
}

void DataReport::Impl::buildViewer(QWidget* window) {
  QLayout* layout = window->layout();
  if (!layout) {
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  auto* bar = new QToolBar(window);
  bar->setObjectName(QStringLiteral("reportToolBar"));
  QStyle* style = window->style();
  const auto action = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
    QAction* a = bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style->standardIcon(icon), text);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(text);
    return a;
  };
  QAction* printAction = action("printAction", previewWord("Print"), QStyle::SP_CustomBase);
  QAction* setupAction = action("pageSetupAction", previewWord("Page Setup"), QStyle::SP_CustomBase);
  bar->addSeparator();
  QAction* firstAction = action("firstPageAction", previewWord("First page"), QStyle::SP_MediaSkipBackward);
  QAction* previousAction = action("previousPageAction", previewWord("Previous page"), QStyle::SP_MediaSeekBackward);
  pageBox = new QSpinBox(bar);
  pageBox->setObjectName(QStringLiteral("pageNumber"));
  pageBox->setKeyboardTracking(false);
  bar->addWidget(pageBox);
  pageTotal = new QLabel(bar);
  pageTotal->setObjectName(QStringLiteral("pageCount"));
  bar->addWidget(pageTotal);
  QAction* nextAction = action("nextPageAction", previewWord("Next page"), QStyle::SP_MediaSeekForward);
  QAction* lastAction = action("lastPageAction", previewWord("Last page"), QStyle::SP_MediaSkipForward);
  bar->addSeparator();
  zoom = new QComboBox(bar);
  zoom->setObjectName(QStringLiteral("zoom"));
  for (const char* percent : {"50", "75", "100", "125", "150", "200"})
    zoom->addItem(previewWord("%1%").arg(QLatin1String(percent)), QString::fromLatin1(percent));
  zoom->addItem(previewWord("Fit width"), QStringLiteral("width"));
  zoom->addItem(previewWord("Fit page"), QStringLiteral("page"));
  zoom->setCurrentIndex(2);
  bar->addWidget(zoom);

  scroll = new PageScroll(window);
  scroll->setObjectName(QStringLiteral("reportScroll"));
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll->setBackgroundRole(QPalette::Dark);
  view = new PageView(this);
  scroll->setWidget(view);
  layout->addWidget(bar);
  layout->addWidget(scroll);

  // The keys of a document viewer: Ctrl+P prints, Page Up and Page Down
  // turn one page, Ctrl+Home and Ctrl+End go to the first and the last.
  printAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  firstAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
  previousAction->setShortcut(QKeySequence(Qt::Key_PageUp));
  nextAction->setShortcut(QKeySequence(Qt::Key_PageDown));
  lastAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
  arrangeKeys(bar, {printAction, setupAction, firstAction, previousAction, nextAction, lastAction});

  // Every action of the viewer is a user's event: a failure ends it with a
  // message and the window stays usable.
  const auto on = [&](QAction* a, auto handler) {
    QObject::connect(a, &QAction::triggered, window, [handler] { forms::guarded(handler); });
  };
  on(printAction, [this] { report->PrintReport(true); });
  on(setupAction, [this] {
    QPageSetupDialog dialog(&paper(), view->window());
    if (dialog.exec() == QDialog::Accepted) relayout();
  });
  on(firstAction, [this] { showPage(1); });
  on(previousAction, [this] { showPage(current - 1); });
  on(nextAction, [this] { showPage(current + 1); });
  on(lastAction, [this] { showPage(pages(paper())); });
  QObject::connect(pageBox, &QSpinBox::valueChanged, window,
                   [this](int page) { forms::guarded([&] { showPage(page); }); });
  QObject::connect(zoom, &QComboBox::currentIndexChanged, window, [this] { forms::guarded([&] { relayout(); }); });
  scroll->resized = [this] {
    if (!zoom->currentData().toString().front().isDigit()) relayout();
  };
  relayout();
}

DataReport::DataReport(std::string uiResource, std::vector<ReportSection> sections)
    : Form(std::move(uiResource)), d_(std::make_unique<Impl>()) {
  d_->report = this;
  d_->sections = std::move(sections);
}

DataReport::~DataReport() {
  if (d_->source) d_->source->removeListener(d_->sourceListener);
}

ReportSection& DataReport::Sections(const std::string& name) {
  for (ReportSection& s : d_->sections)
    if (s.Name() == name) return s;
  com::raise(SubscriptOutOfRange, strings::platformText(PlatformText::ReportNoSection, {name}));
}

void DataReport::setFont(const std::string& family, double points) {
  d_->family = q(family);
  d_->face.clear();
  d_->points = points;
}

void DataReport::setDataSource(ado::Recordset& rows) {
  if (d_->source) d_->source->removeListener(d_->sourceListener);
  d_->source = &rows;
  d_->bound = false;
  d_->fields.clear();
  d_->sourceListener = rows.onReset([d = d_.get()] {
    if (!d->bound) return;
    d->bound = false;
    d->fields.clear();
    d->relayout();
  });
  d_->relayout();
}

void DataReport::Refresh() {
  if (!d_->source) com::raise(ObjectNotSet, strings::platformText(PlatformText::ReportNoDataSource));
  ado::Recordset& rs = *d_->source;
  std::vector<int> fields;
  if (const ReportSection* detail = d_->section(ReportSection::Kind::Detail))
    for (const ReportControl& c : detail->controls())
      if (c.kind() == ReportControl::Kind::TextBox) {
        const int field = rs.FieldIndex(c.DataField());
        if (field < 0) com::raise(ado::adErrItemNotFound, strings::platformText(PlatformText::ReportFieldNotFound, {c.DataField()}));
        fields.push_back(field);
      }
  d_->fields = std::move(fields);
  d_->bound = true;
  d_->paintFailed = false;
  d_->current = 1;
  d_->readPage(d_->geometry(d_->paper()), 1);
  d_->relayout();
}

long DataReport::TextWidth(const std::string& text) {
  return std::lround(std::ceil(QFontMetricsF(d_->font()).horizontalAdvance(q(text))));
}

long DataReport::Pages() { return d_->pages(d_->paper()); }

long DataReport::CurrentPage() { return d_->current; }

void DataReport::PrintReport(bool showDialog) {
  QPrinter& printer = d_->paper();
  printer.setDocName(q(Caption()));
  if (showDialog) {
    QPrintDialog dialog(&printer, d_->view ? d_->view->window() : nullptr);
    dialog.setMinMax(1, static_cast<int>(d_->pages(printer)));
    if (dialog.exec() != QDialog::Accepted) return;
  } else {
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull()) com::raise(errPrinterUnavailable, strings::platformText(PlatformText::DefaultPrinterUnavailable));
    printer.setPrinterName(target.printerName());
    printer.setPrintRange(QPrinter::AllPages);
  }
  // The dialog may have chosen other paper: the preview follows it.
  struct Relayout {
    Impl* d;
    ~Relayout() { d->relayout(); }
  } relayout{d_.get()};
  d_->printOn(printer);
}

void DataReport::Form_Load() { d_->buildViewer(widget()); }

void DataReport::Form_QueryUnload(int& Cancel, int UnloadMode) {
  std::int16_t cancel = static_cast<std::int16_t>(Cancel);
  DataReport_QueryClose(cancel, static_cast<std::int16_t>(UnloadMode));
  Cancel = cancel;
}

}  // namespace print
