// The window-picture print through a real printer queue: the picture of the
// main window and of the chart window at three quarters, centred, read
// back from the PDF the queue wrote; the question, the missing printer and
// the failures that must never look like a print.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "PrintSupport.h"
#include "Probe.h"
#include "forms/Forms.h"
#include "i18n/WModule.h"
#include "print/Printer.h"
#include "strings/TextIds.h"
#include "views/Form2.h"
#include "views/WindowPicture.h"

namespace {

using printtest::inkBox;
using printtest::thumbnailDifference;
using WModule::LoadWResString;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

// What the canvas holds, as its control shows it.
QImage canvasPicture(print::PictureBox& box) {
  return qobject_cast<QLabel*>(box.widget())->pixmap().toImage();
}

class WindowPictureTest : public printtest::PrintingTest {
 protected:
  // Prints and checks the one page: the picture stands centred at three
  // quarters of the window's outer size, and it is the window's picture.
  void expectCentredPicture(forms::Form& window, print::PictureBox& canvas, double pageWidthPt,
                            double pageHeightPt) {
    const std::string pdf = cups->waitForPdfs(1).front();
    ASSERT_EQ(support::pdfPageCount(pdf), 1);
    const QImage page(QString::fromStdString(png(pdf, 1, 96)));  // 96 dots per inch: one pixel is 15 twips
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), pageWidthPt * 96 / 72, 1.5);
    EXPECT_NEAR(page.height(), pageHeightPt * 96 / 72, 1.5);

    const QImage picture = canvasPicture(canvas);
    const double outerWidth = window.Width() / 15.0, outerHeight = window.Height() / 15.0;
    EXPECT_EQ(picture.width(), std::lround(outerWidth));
    EXPECT_EQ(picture.height(), std::lround(outerHeight));
    EXPECT_GT(outerHeight, window.widget()->height() + 15) << "a title bar is part of the picture";

    const QRect ink = inkBox(page);
    EXPECT_NEAR(ink.width(), 0.75 * outerWidth, 3);
    EXPECT_NEAR(ink.height(), 0.75 * outerHeight, 3);
    EXPECT_NEAR(ink.left(), (page.width() - ink.width()) / 2.0, 3);
    EXPECT_NEAR(ink.top(), (page.height() - ink.height()) / 2.0, 3);
    EXPECT_LT(thumbnailDifference(page.copy(ink), picture), 12);
  }

  // The chart window, opened by "View Chart" on a zone of a few readings.
  Form2& openChart() {
    db().readings(1, 12);
    Form1& f = start();
    f.view1.click();
    forms::processEvents();
    if (!forms::exists<Form2>() || !Form2::instance().Visible()) throw std::runtime_error("no chart window");
    return Form2::instance();
  }
};

TEST_F(WindowPictureTest, MainWindowAsksThenPrintsItsPictureCentredAtThreeQuarters) {
  cups->addPdfPrinter("TensiwinPDF", "A4");
  Form1& f = start();
  forms::processEvents();
  f.print1.click();

  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, LoadWResString(messageIds.printPictureQuestion));
  EXPECT_EQ(boxes.last().style, 33);  // OK and Cancel with the question icon
  EXPECT_EQ(boxes.last().title, "Question");
  EXPECT_EQ(Form1Probe::lastMessageResult(f), "1");
  expectCentredPicture(f, f.picPrint, 595.28, 841.89);
  // The picture print leaves the guarded buttons alone.
  EXPECT_TRUE(f.EDIT1.Enabled() && f.del1.Enabled() && f.view1.Enabled() && f.print2.Enabled() && f.pc1.Enabled());
}

TEST_F(WindowPictureTest, CancelPrintsNothing) {
  cups->addPdfPrinter();
  Form1& f = start();
  boxes.answer({forms::vbCancel});
  f.print1.click();
  EXPECT_EQ(Form1Probe::lastMessageResult(f), "2");
  EXPECT_TRUE(f.picPrint.Picture().empty());
  EXPECT_EQ(cups->jobsReceived(), 0);
}

TEST_F(WindowPictureTest, WithoutAPrinterItSaysSoAndDoesNothingElse) {
  Form1& f = start();
  f.print1.click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "No Printer!!");
  EXPECT_EQ(boxes.last().style, forms::vbExclamation);
  EXPECT_EQ(boxes.last().title, "Message!!!");
  EXPECT_TRUE(f.picPrint.Picture().empty());
  EXPECT_EQ(cups->jobsReceived(), 0);
}

// A printer that is there but is no default cannot be opened: "No Printer!!"
// after the question, and nothing goes out.
TEST_F(WindowPictureTest, WithoutADefaultPrinterItSaysNoPrinter) {
  cups->addPdfPrinter("TensiwinPDF", "A4", false);
  Form1& f = start();
  f.print1.click();
  ASSERT_EQ(boxes.count(), 2u);
  EXPECT_EQ(boxes.calls()[0].prompt, LoadWResString(messageIds.printPictureQuestion));
  EXPECT_EQ(boxes.last().prompt, "No Printer!!");
  EXPECT_EQ(Form1Probe::lastMessageResult(f), "1");
  EXPECT_EQ(cups->jobsReceived(), 0);
}

TEST_F(WindowPictureTest, ChartWindowPrintsAtOnceCentredOnLetter) {
  cups->addPdfPrinter("TensiwinLetter", "Letter");
  Form2& chart = openChart();
  forms::processEvents();
  chart.print1.click();
  EXPECT_EQ(boxes.count(), 0u);
  expectCentredPicture(chart, chart.picPrint, 612, 792);
}

TEST_F(WindowPictureTest, EveryPrintTakesTheWindowAnew) {
  cups->addPdfPrinter();
  Form2& chart = openChart();
  chart.print1.click();
  const QImage first = canvasPicture(chart.picPrint);
  chart.Command3.click();  // the next reading: other values in the record boxes
  forms::processEvents();
  chart.print1.click();
  EXPECT_NE(canvasPicture(chart.picPrint), first);
  EXPECT_EQ(cups->waitForPdfs(2).size(), 2u);
}

// A picture that cannot be taken prints nothing, not the canvas's last one.
TEST_F(WindowPictureTest, AWindowOffTheScreenPrintsNothingAndSaysSo) {
  cups->addPdfPrinter();
  Form2& chart = openChart();
  chart.print1.click();
  cups->waitForPdfs(1);
  chart.Hide();
  forms::guarded([&] { chart.print1_Click(); });
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Run-time error 481: Invalid picture");
  EXPECT_EQ(cups->jobsReceived(), 1);
}

// A printer that refuses the page is reported; nothing looks printed.
TEST_F(WindowPictureTest, ARefusedPageIsReported) {
  cups->addPdfPrinter();
  cups->rejectJobs();
  Form1& f = start();
  f.print1.click();
  ASSERT_EQ(boxes.count(), 2u);
  EXPECT_EQ(boxes.calls()[0].prompt, LoadWResString(messageIds.printPictureQuestion));
  EXPECT_EQ(boxes.last().prompt.rfind("Run-time error 482: ", 0), 0u) << boxes.last().prompt;
  EXPECT_EQ(cups->jobsReceived(), 0);
  EXPECT_TRUE(cups->pdfs().empty());
  // The window goes on working.
  boxes.clear();
  boxes.answer({forms::vbCancel});
  f.print1.click();
  EXPECT_EQ(boxes.count(), 1u);
}

}  // namespace
