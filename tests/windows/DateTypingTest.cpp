// Dates typed into the date pickers of a statistics panel, key by key, as
// a person types them: month, day and year, with or without separators,
// after a click on the picker or after Tab reached it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <string>

#include "support/MainWindowTest.h"

namespace {

class DateTypingTest : public support::MainWindowTest {
 protected:
  // Starts the program; the picker holds a value with a time of day,
  // which typing keeps.
  Form1& open() {
    Form1& f = start();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.widget()));
    picker().setValue(com::makeDate(2025, 6, 15, 14, 27, 9));
    return f;
  }

  static forms::DTPicker& picker() { return Form1::instance().DTPicker303[0]; }
  static QDateTimeEdit* edit() { return qobject_cast<QDateTimeEdit*>(picker().widget()); }

  static std::string shown() {
    const com::DateParts p = com::splitDate(picker().Value());
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", p.month, p.day, p.year, p.hour, p.minute,
                  p.second);
    return text;
  }

  // Tab from the option before the picker: its first field is selected.
  static void tabIntoPicker() {
    Form1::instance().Option304[0].SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit());
  }

  // Pixels of the picker, as it is drawn, in the light red of a refused
  // typing.
  static int markedPixels() {
    const QImage image = edit()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qRed(p) > 245 && qGreen(p) > 190 && qGreen(p) < 220 && qBlue(p) > 190 && qBlue(p) < 220) ++marked;
      }
    return marked;
  }

  // Clicks the picker's text on the first digit of a field (0 month, 1 day,
  // 2 year), as the mouse does.
  static void clickField(int field) {
    QLineEdit* text = edit()->findChild<QLineEdit*>();
    const QString all = text->text();
    int at = 0;
    for (int i = 0; i < field; ++i) at = all.indexOf(QLatin1Char('/'), at) + 1;
    const QFontMetrics metrics(text->font());
    const int x = 2 + metrics.horizontalAdvance(all.left(at)) + metrics.horizontalAdvance(QLatin1Char('0')) / 2;
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, text->height() / 2));
    forms::processEvents();
  }
};

TEST_F(DateTypingTest, TypedDatesTakeWithOrWithoutSeparators) {
  struct Case {
    const char* keys;
    const char* date;
  };
  open();
  for (const Case& c : {Case{"10102024", "10/10/2024"}, Case{"10/10/2024", "10/10/2024"},
                        Case{"1/5/2024", "01/05/2024"}, Case{"01052024", "01/05/2024"},
                        Case{"372023", "03/07/2023"}, Case{"12312023", "12/31/2023"},
                        Case{"2/29/2024", "02/29/2024"}, Case{"07-04-99", "07/04/1999"}}) {
    SCOPED_TRACE(c.keys);
    Form1::instance().Option304[0].SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit());
    QTest::keyClicks(edit(), QString::fromLatin1(c.keys));
    EXPECT_EQ(edit()->text().toStdString(), c.date);
    // Leaving the picker keeps the date; the time of day stays as it was.
    QTest::keyClick(edit(), Qt::Key_Tab);
    EXPECT_EQ(shown(), std::string(c.date) + " 14:27:09");
  }
  EXPECT_EQ(boxes.count(), 0u);
}

// Typing that gives no calendar date is never read as another date: the
// picker keeps the date it had, marks its field, and takes no more digits
// until the person starts anew; leaving the picker keeps its date too.
TEST_F(DateTypingTest, TypingThatGivesNoCalendarDateIsRefused) {
  open();
  const std::string kept = "06/15/2025 14:27:09";
  for (const char* keys : {"13452020", "02302021", "00102020", "04312021", "02292021", "12002020", "1/32/2020",
                           "10/10/0000"}) {
    SCOPED_TRACE(keys);
    picker().setValue(com::makeDate(2025, 6, 15, 14, 27, 9));
    tabIntoPicker();
    ASSERT_EQ(markedPixels(), 0);
    QTest::keyClicks(edit(), QString::fromLatin1(keys));
    EXPECT_EQ(edit()->text().toStdString(), "06/15/2025");
    EXPECT_EQ(shown(), kept);
    EXPECT_GT(markedPixels(), 100) << "the refused field is marked";
    // The digits that follow wait for a new start.
    QTest::keyClicks(edit(), QStringLiteral("12312023"));
    EXPECT_EQ(shown(), kept);
    QTest::keyClick(edit(), Qt::Key_Tab);
    EXPECT_EQ(shown(), kept);
  }

  // Escape takes the refusal back; the date typed next takes.
  tabIntoPicker();
  QTest::keyClicks(edit(), QStringLiteral("13"));
  ASSERT_GT(markedPixels(), 100);
  QTest::keyClick(edit(), Qt::Key_Escape);
  EXPECT_EQ(markedPixels(), 0);
  QTest::keyClicks(edit(), QStringLiteral("12312023"));
  EXPECT_EQ(shown(), "12/31/2023 14:27:09");

  // A short year leaves the 29th of February open until the picker is
  // left: a year without it is refused then, and the mark stays in sight.
  picker().setValue(com::makeDate(2025, 6, 15, 14, 27, 9));
  tabIntoPicker();
  QTest::keyClicks(edit(), QStringLiteral("2/29/21"));
  QTest::keyClick(edit(), Qt::Key_Tab);
  EXPECT_EQ(shown(), kept);
  EXPECT_GT(markedPixels(), 100);
  tabIntoPicker();
  EXPECT_EQ(markedPixels(), 0) << "coming back starts anew";
  QTest::keyClicks(edit(), QStringLiteral("2/29/24"));
  QTest::keyClick(edit(), Qt::Key_Tab);
  EXPECT_EQ(shown(), "02/29/2024 14:27:09");

  // Letters are ignored, as ever.
  picker().setValue(com::makeDate(2025, 6, 15, 14, 27, 9));
  tabIntoPicker();
  QTest::keyClicks(edit(), QStringLiteral("ab"));
  EXPECT_EQ(shown(), kept);
  EXPECT_EQ(markedPixels(), 0);
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DateTypingTest, AClickSelectsTheByDateOptionAndTheFieldTypedInto) {
  support::Reading r;
  r.date = "10/21/2024";
  r.systolic = "150";
  db().reading(r);
  Form1& f = open();
  ASSERT_TRUE(f.Option304[0].Value());

  clickField(0);
  EXPECT_TRUE(f.Option303[0].Value()) << "the click selects the by-date option";
  QTest::keyClicks(edit(), QStringLiteral("10/10/2024"));
  EXPECT_EQ(shown(), "10/10/2024 14:27:09");

  // A click on the day, then two digits: only the day changes.
  clickField(1);
  QTest::keyClicks(edit(), QStringLiteral("21"));
  EXPECT_EQ(shown(), "10/21/2024 14:27:09");

  // The span typed is the one the statistics take: the one reading, of
  // that day.
  clickField(1);
  QTest::keyClicks(edit(), QStringLiteral("20"));
  f.DTPicker304[0].setValue(com::makeDate(2024, 10, 22, 9, 0, 0));
  f.MAX301[0].click();
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(f.Text323[0].Text(), "10/21/2024");
  EXPECT_EQ(f.Text325[0].Text(), "150");
}

}  // namespace
