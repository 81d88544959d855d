// The four result-list windows: one of each kind, re-pointed while open,
// discarded by EXIT1, and their captions in every language.
#include <QIcon>
#include <QPushButton>

#include "StatisticsFixture.h"

namespace {

// Every test starts from the five readings of each zone.
class ListWindowTest : public StatisticsTest {
 protected:
  void SetUp() override {
    StatisticsTest::SetUp();
    fiveReadings();
  }
  // Opens all four kinds in layout 1, each over all data.
  static void openAll(Form1& f) {
    f.MAX101.click();
    f.MIN101.click();
    f.MAX102.click();
    f.MIN102.click();
  }
};

// No. 6 with 170 becomes the only maximum, so the window already open lists just "6", and it is
// the same object as before.
TEST_F(ListWindowTest, AnOpenWindowIsRePointedAndEXIT1DiscardsIt) {
  Form1& f = startLayout(1);
  f.MAX101.click();
  Form4* first = &Form4::instance();
  ASSERT_TRUE(first->Visible());

  reading(1, 6, "01/08/2024", "8:00 AM", "170", "070", 80);
  f.MAX101.click();
  EXPECT_EQ(&Form4::instance(), first);
  EXPECT_EQ(numbers(shownRows(*first)), (std::vector<std::string>{"6"}));
  EXPECT_EQ(first->Caption(), "Maximum Systolic");

  // The list windows take no part in the guard of the main window's buttons.
  EXPECT_TRUE(f.EDIT1.Enabled() && f.del1.Enabled() && f.view1.Enabled() && f.print2.Enabled() && f.pc1.Enabled());
  // EXIT1 discards the window rather than hiding it, so exists() turns false.
  first->EXIT1.click();
  EXPECT_FALSE(forms::exists<Form4>());
  EXPECT_TRUE(f.EDIT1.Enabled());

  // The next click creates a new window with its EXIT caption and the current rows, and raises no
  // message box.
  f.MAX101.click();
  ASSERT_TRUE(shown<Form4>());
  EXPECT_EQ(Form4::instance().EXIT1.Caption(), "EXIT");
  EXPECT_EQ(numbers(shownRows(Form4::instance())), (std::vector<std::string>{"6"}));
  EXPECT_EQ(boxes.count(), 0u);
}

// The expected lists are the extremes of fiveReadings(): 150 (Nos. 3, 2), 98 (No. 4), 95 (No. 5)
// and 60 (No. 4).
TEST_F(ListWindowTest, TheFourKindsAreOpenTogether) {
  Form1& f = startLayout(1);
  openAll(f);
  EXPECT_EQ(boxes.count(), 0u);
  struct Kind {
    ExtremeListWindow& window;
    const char* caption;
    std::vector<std::string> listed;
  };
  for (const Kind& k : {Kind{Form4::instance(), "Maximum Systolic", {"3", "2"}},
                        Kind{Form6::instance(), "Minimum Systolic", {"4"}},
                        Kind{Form7::instance(), "Maximum Diastolic", {"5"}},
                        Kind{Form8::instance(), "Minimum Diastolic", {"4"}}}) {
    SCOPED_TRACE(k.caption);
    EXPECT_TRUE(k.window.Visible());
    EXPECT_EQ(k.window.Caption(), k.caption);
    EXPECT_EQ(numbers(shownRows(k.window)), k.listed);
    EXPECT_FALSE(qobject_cast<QPushButton*>(k.window.EXIT1.widget())->icon().isNull()) << "EXIT1 has its picture";
  }
}

TEST_F(ListWindowTest, ButtonsSpeakTheLanguageAndCaptionsStayEnglish) {
  struct Case {
    const char* lang;  // nullptr: English, language mode 2
    const char* exit;
  };
  // English runs with language mode "2" and an en_US system language. The two Chinese cases use
  // mode "1" with their own locale.
  for (const Case& c : {Case{nullptr, "EXIT"}, Case{"zh_CN.UTF-8", "退出"}, Case{"zh_TW.UTF-8", "離開"}}) {
    SCOPED_TRACE(c.lang ? c.lang : "English");
    restart();
    folder.writeLanguageMode(c.lang ? "1" : "2");
    support::SystemLanguage language(c.lang ? c.lang : "en_US.UTF-8");
    Form1& f = startLayout(1);
    openAll(f);
    EXPECT_EQ(boxes.count(), 0u);
    // Window captions stay English in every case, while EXIT1's caption follows the language.
    EXPECT_EQ(Form4::instance().Caption(), "Maximum Systolic");
    EXPECT_EQ(Form6::instance().Caption(), "Minimum Systolic");
    EXPECT_EQ(Form7::instance().Caption(), "Maximum Diastolic");
    EXPECT_EQ(Form8::instance().Caption(), "Minimum Diastolic");
    for (ExtremeListWindow* w : std::vector<ExtremeListWindow*>{&Form4::instance(), &Form6::instance(),
                                                                 &Form7::instance(), &Form8::instance()})
      EXPECT_EQ(w->EXIT1.Caption(), c.exit);
  }
}

}  // namespace
