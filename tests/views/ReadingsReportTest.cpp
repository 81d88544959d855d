// The readings report: the launcher's guard, the report window, its pages in
// the three languages, printed through a real printer queue and read back
// from the PDF, and the snapshot it keeps of the rows it read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "PrintSupport.h"
#include "Probe.h"
#include "forms/Forms.h"
#include "i18n/WModule.h"
#include "strings/PlatformTexts.h"
#include "strings/TextIds.h"
#include "views/DataReport1.h"

namespace {

using support::Reading;
using WModule::LoadWResString;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;
constexpr const strings::ReadingsReportIds& reportIds = strings::textIds.readingsReport;

// A text in compatibility-normalised form. A CJK face shares the glyphs of
// some ideographs with radicals, and a PDF's text may name the radical:
// normalisation turns the Kangxi radicals back into ideographs; the one
// supplement radical the report's words meet has no normalisation of its own.
QString nfkc(const QString& text) {
  QString folded = text.normalized(QString::NormalizationForm_KC);
  folded.replace(QChar(0x2EDA), QChar(0x9875));  // CJK RADICAL C-SIMPLIFIED LEAF: 页
  return folded;
}
QString nfkc(const std::string& s) { return nfkc(QString::fromStdString(s)); }

// The text of each page of a PDF, normalised.
QStringList pageTexts(const std::string& pdf) {
  const QString text = nfkc(support::pdfText(pdf));
  QStringList pages = text.split(QChar('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The lines of a page with their runs of blanks made single.
QStringList lines(const QString& page) {
  QStringList out;
  for (const QString& line : page.split(QChar('\n'))) {
    const QString simple = line.simplified();
    if (!simple.isEmpty()) out << simple;
  }
  return out;
}

// The reading numbers of a page's detail lines, top to bottom.
std::vector<int> numbersOn(const QString& page) {
  static const QRegularExpression detail(QStringLiteral(R"((\d+) \d\d/\d\d/\d{4} \d{1,2}:\d\d [AP]M \d{3} \d{3} \d+$)"));
  std::vector<int> numbers;
  for (const QString& line : lines(page)) {
    const auto m = detail.match(line);
    if (m.hasMatch()) numbers.push_back(m.captured(1).toInt());
  }
  return numbers;
}

// The widths of the glyphs drawn in a cell of a picture: the runs of
// columns that hold ink, left to right.
std::vector<int> glyphWidths(const QImage& picture, const QRect& cell) {
  const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<int> widths;
  int run = 0;
  for (int x = cell.left(); x <= cell.right() + 1; ++x) {
    bool ink = false;
    for (int y = cell.top(); x <= cell.right() && y <= cell.bottom() && !ink; ++y) ink = image.constScanLine(y)[x] < 128;
    if (ink) {
      ++run;
    } else if (run > 0) {
      widths.push_back(run);
      run = 0;
    }
  }
  return widths;
}

struct Language {
  const char* name;
  const char* systemLocale;  // nullptr: English, the default
};
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

class ReadingsReportTest : public printtest::PrintingTest {
 protected:
  void useLanguage(const Language& language) {
    if (!language.systemLocale) return;
    folder.writeLanguageMode("1");
    systemLanguage_.emplace(language.systemLocale);
  }

  bool guardedEnabled(bool enabled) {
    Form1& f = Form1::instance();
    for (forms::CommandButton* b : {&f.EDIT1, &f.del1, &f.view1, &f.print2, &f.pc1})
      if (b->Enabled() != enabled) return false;
    return true;
  }
  static bool reportOpen() { return forms::exists<DataReport1>() && DataReport1::instance().Visible(); }

  static void trigger(const char* actionName) {
    QAction* action = DataReport1::instance().widget()->findChild<QAction*>(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    action->trigger();
  }

  // The header's and footer's texts, localised, as the page should show them.
  QString headings() {
    QStringList words;
    for (int id : {408, 409, 402, 403, 405, 404, 406, 407}) words << nfkc(LoadWResString(id));
    return words.join(' ');
  }

  // Every page carries the page count in its header and its own number in
  // its footer, and only the detail lines that belong on it.
  void expectPages(const QStringList& pages, int count) {
    ASSERT_EQ(pages.size(), count);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i + 1);
      const QStringList text = lines(pages[i]);
      EXPECT_TRUE(text.contains(nfkc(LoadWResString(reportIds.totalPages)) + ' ' + QString::number(count)))
          << pages[i].toStdString();
      EXPECT_TRUE(text.contains(headings())) << pages[i].toStdString();
      EXPECT_TRUE(text.contains(QString::number(i + 1) + ' ' + nfkc(LoadWResString(reportIds.page))))
          << pages[i].toStdString();
    }
  }

 private:
  std::optional<support::SystemLanguage> systemLanguage_;
};

class OneReadingReport : public ReadingsReportTest, public testing::WithParamInterface<Language> {};

TEST_P(OneReadingReport, IsOnePagePrintedFromTheReportWindow) {
  useLanguage(GetParam());
  db().reading({1, 7, "03/04/2024", "9:15 AM", "121", "081", 72, "Ann", "Lee"});
  cups->addPdfPrinter();
  Form1& f = start();
  f.print2.click();
  EXPECT_TRUE(guardedEnabled(false));
  ASSERT_TRUE(reportOpen());
  DataReport1& report = DataReport1::instance();
  EXPECT_EQ(report.Caption(), "Print Data");
  EXPECT_EQ(report.Pages(), 1);
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);

  // As a user prints: the report window's Print, then OK in the print dialog.
  printtest::whenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
  trigger("printAction");
  EXPECT_EQ(boxes.count(), 0u);
  const QStringList pages = pageTexts(cups->waitForPdfs(1).front());
  expectPages(pages, 1);
  EXPECT_TRUE(lines(pages[0]).contains("Ann Lee 7 03/04/2024 9:15 AM 121 081 72")) << pages[0].toStdString();

  // Closing the window gives the buttons back.
  report.widget()->close();
  forms::processEvents();
  EXPECT_FALSE(reportOpen());
  EXPECT_TRUE(guardedEnabled(true));
}

INSTANTIATE_TEST_SUITE_P(Languages, OneReadingReport,
                         testing::Values(Language{"English", nullptr}, Language{"TraditionalChinese", "zh_TW.UTF-8"},
                                         Language{"SimplifiedChinese", "zh_CN.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

class ManyReadingsReport : public ReadingsReportTest, public testing::WithParamInterface<Language> {};

TEST_P(ManyReadingsReport, ShowsTheZoneNewestFirstOverNumberedPages) {
  useLanguage(GetParam());
  db().readings(2, 300, "Bo", "Ma").readings(1, 5, "Ann", "Lee");
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  f.main3.setTab(1);
  f.print2.click();
  DataReport1& report = DataReport1::instance();
  ASSERT_TRUE(reportOpen());
  EXPECT_EQ(report.Pages(), 11);  // 28 lines to an A4 page

  report.PrintReport(false);
  const QStringList pages = pageTexts(cups->waitForPdfs(1).front());
  expectPages(pages, 11);
  std::vector<int> printed;
  for (int i = 0; i < pages.size(); ++i) {
    const std::vector<int> onPage = numbersOn(pages[i]);
    EXPECT_EQ(onPage.size(), i < 10 ? 28u : 20u) << "page " << i + 1;
    printed.insert(printed.end(), onPage.begin(), onPage.end());
  }
  std::vector<int> expected;
  for (int n = 300; n >= 1; --n) expected.push_back(n);
  EXPECT_EQ(printed, expected);
  EXPECT_TRUE(lines(pages[0]).filter(QStringLiteral("Ann")).isEmpty()) << "zone 1 stays out";
}

INSTANTIATE_TEST_SUITE_P(Languages, ManyReadingsReport,
                         testing::Values(Language{"English", nullptr}, Language{"SimplifiedChinese", "zh_CN.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingsReportTest, AnEmptyZoneSaysSoAndGivesTheButtonsBack) {
  db().readings(1, 3);
  Form1& f = start();
  f.main3.setTab(2);
  f.print2.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, LoadWResString(messageIds.noData));
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(Form1Probe::lastMessageResult(f), "1");
  EXPECT_TRUE(guardedEnabled(true));
  EXPECT_FALSE(reportOpen());
}

// A report that cannot be prepared says why, opens no window and gives the
// buttons and the pointer back (the rows of an earlier report never show).
TEST_F(ReadingsReportTest, APreparationThatFailsShowsTheFailureAndGivesEverythingBack) {
  db().readings(1, 3);
  Form1& f = start();
  f.print2.click();
  DataReport1::instance().widget()->close();
  ASSERT_TRUE(guardedEnabled(true));

  db().exec("ALTER TABLE bloodpresure RENAME TO bloodpresure_gone");
  f.print2.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error ", 0), 0u) << boxes.last().prompt;
  EXPECT_FALSE(reportOpen());
  EXPECT_TRUE(guardedEnabled(true));
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
}

TEST_F(ReadingsReportTest, EveryWayOfClosingGivesTheButtonsBackAndReopeningReadsAnew) {
  db().readings(1, 28);
  Form1& f = start();
  f.print2.click();
  EXPECT_EQ(DataReport1::instance().Pages(), 1);
  DataReport1::instance().widget()->close();  // the close box
  EXPECT_TRUE(guardedEnabled(true));

  db().reading({1, 29, "02/01/2024", "7:00 AM", "118", "079", 66});
  f.print2.click();
  EXPECT_TRUE(guardedEnabled(false));
  EXPECT_EQ(DataReport1::instance().Pages(), 2);
  DataReport1::instance().Unload();  // closed from code
  EXPECT_FALSE(reportOpen());
  EXPECT_TRUE(guardedEnabled(true));
}

// The report keeps the rows it read: a zone switch, deleted readings and a
// new paper lay out and print the same rows again.
TEST_F(ReadingsReportTest, KeepsItsRowsThroughAZoneSwitchAndAPageSetup) {
  db().readings(1, 40).readings(2, 2);
  cups->addPdfPrinter();
  Form1& f = start();
  f.print2.click();
  DataReport1& report = DataReport1::instance();
  EXPECT_EQ(report.Pages(), 2);

  db().exec("DELETE FROM bloodpresure WHERE Remark = '1'");
  f.main3.setTab(1);
  printtest::whenModalOpens<QPageSetupDialog>([](QPageSetupDialog* dialog) {
    auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("landscape"));
    if (landscape) landscape->click();
    dialog->accept();
  });
  trigger("pageSetupAction");
  EXPECT_EQ(report.Pages(), 3);  // 16 lines to a landscape A4 page
  trigger("lastPageAction");
  EXPECT_EQ(report.CurrentPage(), 3);

  report.PrintReport(false);
  const QStringList pages = pageTexts(cups->waitForPdfs(1).front());
  expectPages(pages, 3);
  std::vector<int> printed;
  for (const QString& page : pages)
    for (int n : numbersOn(page)) printed.push_back(n);
  ASSERT_EQ(printed.size(), 40u);
  EXPECT_EQ(printed.front(), 40);
  EXPECT_EQ(printed.back(), 1);
}

// The first page shows before the later rows are read; rows read later,
// after the zone's readings were deleted and others stored, are still the
// rows of the click, and the whole report prints with the right totals.
TEST_F(ReadingsReportTest, LaterPagesReadAfterAWriteShowTheRowsOfTheClick) {
  db().readings(1, 600);
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  f.print2.click();
  DataReport1& report = DataReport1::instance();
  ASSERT_TRUE(reportOpen());
  EXPECT_EQ(report.Pages(), 22);  // 28 lines to an A4 page

  db().exec("DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` <= 500");
  db().readings(1, 3, "New", "Rows");
  trigger("lastPageAction");
  EXPECT_EQ(report.CurrentPage(), 22);
  EXPECT_EQ(report.Pages(), 22);

  report.PrintReport(false);
  const QStringList pages = pageTexts(cups->waitForPdfs(1).front());
  expectPages(pages, 22);
  std::vector<int> printed;
  for (const QString& page : pages)
    for (int n : numbersOn(page)) printed.push_back(n);
  std::vector<int> expected;
  for (int n = 600; n >= 1; --n) expected.push_back(n);
  EXPECT_EQ(printed, expected);
  EXPECT_TRUE(pages.join(' ').indexOf(QStringLiteral("New")) < 0);
}

// Ctrl+P prints as the Print button does, wherever the focus is.
TEST_F(ReadingsReportTest, CtrlPPrintsThroughThePrintDialog) {
  db().readings(1, 40);
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  f.print2.click();
  ASSERT_TRUE(reportOpen());
  QWidget* window = DataReport1::instance().widget();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* page = window->findChild<QWidget*>(QStringLiteral("reportScroll"));
  ASSERT_NE(page, nullptr);
  page->setFocus(Qt::TabFocusReason);

  bool asked = false;
  printtest::whenModalOpens<QPrintDialog>([&asked](QPrintDialog* dialog) {
    asked = true;
    dialog->accept();
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(asked) << "no print dialog";
  EXPECT_EQ(boxes.count(), 0u);
  expectPages(pageTexts(cups->waitForPdfs(1).front()), 2);
}

// A zone past 99,999 readings: the numbers of six and seven digits are
// drawn whole, printed and on screen, the zone's largest on the first line.
class LargeNumbersReport : public ReadingsReportTest, public testing::WithParamInterface<int> {
 protected:
  // Expects the number on a detail line of the first page whole: one
  // glyph for every digit, and each digit as wide as the same digit
  // elsewhere in the number (a cut one is narrower). The cell runs from the
  // number's left edge to the date's.
  static void expectWhole(const QImage& page, double pixelsPerTwip, int line, int number) {
    DataReport1& report = DataReport1::instance();
    print::ReportSection& detail = report.Sections("Section1");
    const double left = report.LeftMargin + detail.Controls("Text1").Left();
    const double right = report.LeftMargin + detail.Controls("Text2").Left();
    const double top = report.TopMargin + report.Sections("Section2").Height() + line * detail.Height() +
                       detail.Controls("Text1").Top();
    const QRect cell(QPoint(std::lround(left * pixelsPerTwip), std::lround(top * pixelsPerTwip)),
                     QPoint(std::lround(right * pixelsPerTwip) - 1,
                            std::lround((top + detail.Controls("Text1").Height()) * pixelsPerTwip) - 1));
    const std::string digits = std::to_string(number);
    SCOPED_TRACE(digits);
    const std::vector<int> widths = glyphWidths(page, cell);
    ASSERT_EQ(widths.size(), digits.size());
    for (size_t i = 0; i < digits.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (digits[j] == digits[i]) {
          EXPECT_NEAR(widths[i], widths[j], 1) << "digit " << i + 1 << " is cut";
        }
  }
};

TEST_P(LargeNumbersReport, DrawsTheZonesLargestNumberWhole) {
  const int largest = GetParam();
  for (int n = largest - 2; n <= largest; ++n)
    db().reading({1, n, "03/04/2024", "9:15 AM", "121", "081", 72, "Ann", "Lee"});
  db().readings(2, 3);
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  f.print2.click();
  ASSERT_TRUE(reportOpen());
  DataReport1& report = DataReport1::instance();

  report.PrintReport(false);
  const std::string pdf = cups->waitForPdfs(1).front();
  const QStringList pages = pageTexts(pdf);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(numbersOn(pages[0]), (std::vector<int>{largest, largest - 1, largest - 2})) << pages[0].toStdString();
  const int dpi = 300;
  const QImage printed(QString::fromStdString(png(pdf, 1, dpi)));
  ASSERT_FALSE(printed.isNull());
  for (int line = 0; line < 3; ++line) expectWhole(printed, dpi / 1440.0, line, largest - line);

  // The page on show, at 200 %.
  QWidget* window = report.widget();
  auto* zoom = window->findChild<QComboBox*>(QStringLiteral("zoom"));
  auto* view = window->findChild<QWidget*>(QStringLiteral("reportPage"));
  ASSERT_TRUE(zoom && view);
  zoom->setCurrentIndex(zoom->findData(QStringLiteral("200")));
  const QImage shown = view->grab().toImage();
  for (int line = 0; line < 3; ++line) expectWhole(shown, view->logicalDpiX() / 1440.0 * 2, line, largest - line);
  EXPECT_EQ(boxes.count(), 0u);

  // Another zone's report has the column as designed again.
  report.widget()->close();
  f.main3.setTab(1);
  f.print2.click();
  ASSERT_TRUE(reportOpen());
  EXPECT_EQ(DataReport1::instance().Sections("Section1").Controls("Text1").Width(), 480);
}

INSTANTIATE_TEST_SUITE_P(Digits, LargeNumbersReport, testing::Values(100000, 1000000),
                         [](const auto& info) { return std::to_string(info.param); });

// A queue that refuses jobs, in each language: the print ends in run-time
// error 482 with the printing system's answer as it gives it and the
// queue's own reason, our words all in the language shown; nothing reaches
// the queue, and the report stays usable.
struct RefusedPrint {
  Language language;
  strings::Language shown;
  const char* opening;  // of the run-time error
  const char* refused;  // the printer did not take the document
  const char* reason;   // before the queue's reason
};
void PrintTo(const RefusedPrint& c, std::ostream* out) { *out << c.language.name; }

class RefusedPrintReport : public ReadingsReportTest, public testing::WithParamInterface<RefusedPrint> {};

TEST_P(RefusedPrintReport, APrintThatTheQueueRefusesSaysWhyAndSendsNothing) {
  const RefusedPrint& c = GetParam();
  const std::string queueReason = "Tray 2 is out of paper";
  useLanguage(c.language);
  db().readings(1, 40);
  cups->addPdfPrinter();
  cups->rejectJobs("TensiwinPDF", queueReason);
  Form1& f = start();
  ASSERT_EQ(strings::platformLanguage(), c.shown);
  f.print2.click();
  ASSERT_TRUE(reportOpen());

  printtest::whenModalOpens<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
  trigger("printAction");
  ASSERT_EQ(boxes.count(), 1u);
  const std::string prompt = boxes.last().prompt;
  const std::string head = std::string(c.opening) + c.refused;
  ASSERT_EQ(prompt.rfind(head, 0), 0u) << prompt;
  const size_t lineEnd = prompt.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << prompt;
  const std::string systemsAnswer = prompt.substr(head.size(), lineEnd - head.size());
  EXPECT_FALSE(systemsAnswer.empty()) << prompt;
  if (c.shown == strings::Language::English) {
    EXPECT_NE(systemsAnswer.find("not accepting jobs"), std::string::npos);
  }
  EXPECT_EQ(prompt.substr(lineEnd + 1), c.reason + queueReason) << prompt;
  if (c.shown != strings::Language::English) {
    // Without the words from outside (the system's answer, the queue's
    // reason, the printer's name), no English word is left.
    QString ours = QString::fromStdString(prompt);
    for (const std::string& outside : {systemsAnswer, queueReason, std::string("TensiwinPDF")})
      ours.remove(QString::fromStdString(outside));
    EXPECT_FALSE(ours.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) << ours.toStdString();
  }
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_EQ(cups->jobsReceived(), 0);
  EXPECT_TRUE(cups->pdfs().empty());
  EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);

  // The default-printer path says the same.
  forms::guarded([] { DataReport1::instance().PrintReport(false); });
  ASSERT_EQ(boxes.count(), 2u);
  EXPECT_EQ(boxes.last().prompt, prompt);
  EXPECT_EQ(cups->jobsReceived(), 0);
  EXPECT_TRUE(reportOpen());
  EXPECT_TRUE(guardedEnabled(false));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RefusedPrintReport,
    testing::Values(RefusedPrint{{"English", nullptr}, strings::Language::English, "Run-time error 482: ",
                                 "The printer \"TensiwinPDF\" did not take the document: ", "The printer's reason: "},
                    RefusedPrint{{"TraditionalChinese", "zh_TW.UTF-8"}, strings::Language::TraditionalChinese,
                                 "執行階段錯誤 482：", "印表機「TensiwinPDF」沒有接受這份文件：", "印表機提供的原因："},
                    RefusedPrint{{"SimplifiedChinese", "zh_CN.UTF-8"}, strings::Language::SimplifiedChinese,
                                 "运行时错误 482：", "打印机“TensiwinPDF”没有接受该文档：", "打印机给出的原因："}),
    [](const testing::TestParamInfo<RefusedPrint>& info) { return std::string(info.param.language.name); });

// What the print dialog chose reaches the queue: the pages of its range,
// each with the report's own page number and total, as many copies as
// asked, collated, on the queue's paper.
TEST_F(ReadingsReportTest, ThePrintDialogsChoicesReachTheQueue) {
  db().readings(1, 100);  // four A4 pages
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  f.print2.click();
  ASSERT_TRUE(reportOpen());

  bool chosen = false;
  printtest::whenModalOpens<QPrintDialog>([&chosen](QPrintDialog* dialog) {
    auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
    auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
    auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
    auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
    chosen = copies && range && from && to;
    if (chosen) {
      copies->setValue(2);
      range->click();
      to->setValue(3);
      from->setValue(2);
    }
    dialog->accept();
  });
  trigger("printAction");
  ASSERT_TRUE(chosen) << "the print dialog's controls were not found";
  EXPECT_EQ(boxes.count(), 0u);

  const QStringList pages = pageTexts(cups->waitForPdfs(1).front());
  const std::map<std::string, std::string> job = cups->lastJobAttributes();
  EXPECT_EQ(job.count("copies") ? job.at("copies") : "", "2");
  EXPECT_EQ(job.count("media") ? job.at("media") : "", "A4");
  ASSERT_EQ(pages.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const int page = 2 + i % 2;
    SCOPED_TRACE(page);
    const QStringList text = lines(pages[i]);
    EXPECT_TRUE(text.contains(nfkc(LoadWResString(reportIds.totalPages)) + " 4")) << pages[i].toStdString();
    EXPECT_TRUE(text.contains(QString::number(page) + ' ' + nfkc(LoadWResString(reportIds.page))))
        << pages[i].toStdString();
    const std::vector<int> numbers = numbersOn(pages[i]);
    ASSERT_EQ(numbers.size(), 28u);
    EXPECT_EQ(numbers.front(), 100 - 28 * (page - 1));
  }
}

}  // namespace
