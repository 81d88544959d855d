// Qt's own texts in the language the program shows: the buttons of a real
// message box, the report window's toolbar, the print dialog and the date
// pickers' calendars, for English and the two Chinese languages of the
// string table, while the program's own texts stay as they were.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QToolButton>

#include "PrintSupport.h"
#include "forms/Forms.h"
#include "i18n/WModule.h"
#include "strings/TextIds.h"
#include "views/DataReport1.h"

namespace {

using WModule::LoadWResString;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;

struct Language {
  const char* name;
  const char* systemLocale;  // nullptr: the default settings file, English
  const char* calendarLocale;
  const char* ok;
  const char* cancel;
  const char* printDialogTitle;
  // The report window's toolbar: Print, Page Setup, First page, Last page.
  const char* toolbar[4];
  const char* exitCaption;  // the main window's "Exit" in this language
};
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

const Language Languages[] = {
    {"English", nullptr, "en_US", "OK", "Cancel", "Print", {"Print", "Page Setup", "First page", "Last page"}, "Exit"},
    {"TraditionalChinese", "zh_TW.UTF-8", "zh_TW", "確定", "取消", "列印", {"列印", "頁面設定", "第一頁", "最後一頁"}, "離開"},
    {"SimplifiedChinese", "zh_CN.UTF-8", "zh_CN", "确定", "取消", "打印", {"打印", "页面设置", "第一页", "最后一页"}, "退出"},
};

// A button's text as the user reads it, without its keyboard mark.
QString shown(QString text) { return text.remove(QLatin1Char('&')); }

class QtLanguageTest : public printtest::PrintingTest, public testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    if (GetParam().systemLocale) {
      folder.writeLanguageMode("1");
      systemLanguage_.emplace(GetParam().systemLocale);
    }
  }

 private:
  std::optional<support::SystemLanguage> systemLanguage_;
};

TEST_P(QtLanguageTest, QtsOwnTextsFollowTheProgramsLanguage) {
  const Language& language = GetParam();
  db().readings(1, 40);
  cups->addPdfPrinter();
  Form1& f = start();
  forms::processEvents();
  EXPECT_EQ(LoadWResString(strings::textIds.mainWindow.exit), language.exitCaption)
      << "the string table's texts are as they were";

  // A real message box: the window-picture print asks with OK and Cancel.
  QStringList buttons;
  QString prompt;
  const forms::MsgBoxHandler recorder = forms::setMsgBoxHandler({});
  printtest::whenModalOpens<QMessageBox>([&](QMessageBox* box) {
    prompt = box->text();
    for (QAbstractButton* b : box->buttons()) buttons << shown(b->text());
    box->button(QMessageBox::Cancel)->click();
  });
  f.print1.click();
  forms::setMsgBoxHandler(recorder);
  EXPECT_EQ(prompt.toStdString(), LoadWResString(messageIds.printPictureQuestion));
  EXPECT_TRUE(buttons.contains(QString::fromUtf8(language.ok))) << buttons.join(',').toStdString();
  EXPECT_TRUE(buttons.contains(QString::fromUtf8(language.cancel))) << buttons.join(',').toStdString();
  EXPECT_EQ(cups->jobsReceived(), 0);

  // The date pickers' calendars name months and days in the same language.
  auto* picker = f.widget()->findChild<QDateTimeEdit*>();
  ASSERT_NE(picker, nullptr);
  QCalendarWidget* calendar = picker->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  const QLocale calendarLocale(QString::fromLatin1(language.calendarLocale));
  EXPECT_EQ(month->text().toStdString(), calendarLocale.standaloneMonthName(calendar->monthShown()).toStdString());
  EXPECT_EQ(calendar->locale().dayName(1).toStdString(), calendarLocale.dayName(1).toStdString());

  // The report window's toolbar, and the print dialog it opens.
  f.print2.click();
  ASSERT_TRUE(forms::exists<DataReport1>() && DataReport1::instance().Visible());
  QWidget* report = DataReport1::instance().widget();
  EXPECT_EQ(report->windowTitle().toStdString(), "Print Data") << "the fixed English caption stays";
  const char* actions[] = {"printAction", "pageSetupAction", "firstPageAction", "lastPageAction"};
  for (int i = 0; i < 4; ++i) {
    auto* action = report->findChild<QAction*>(QString::fromLatin1(actions[i]));
    ASSERT_NE(action, nullptr) << actions[i];
    EXPECT_EQ(action->text().toStdString(), language.toolbar[i]) << actions[i];
  }
  QString dialogTitle;
  printtest::whenModalOpens<QPrintDialog>([&](QPrintDialog* dialog) {
    dialogTitle = dialog->windowTitle();
    dialog->reject();
  });
  report->findChild<QAction*>(QStringLiteral("printAction"))->trigger();
  EXPECT_EQ(dialogTitle.toStdString(), language.printDialogTitle);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(cups->jobsReceived(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, QtLanguageTest, testing::ValuesIn(Languages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
