// Window lifecycle, the event guard and the end of the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <stdexcept>

#include "TestWindow.h"
#include "strings/PlatformTexts.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"

namespace {

// Each test runs between two resets of program state, and the recorder takes every message box
// shown.
class FormsTest : public testing::Test {
 protected:
  void SetUp() override { support::resetProgramState(); }
  void TearDown() override { support::resetProgramState(); }
  support::MsgBoxRecorder boxes;
};

TEST_F(FormsTest, InstanceIsCreatedOnceAndLoadedByShow) {
  TestWindow& w = forms::instance<TestWindow>();
  // instance gives the same object on each call; the second Show does not load again, so loads
  // stays 1.
  EXPECT_EQ(&w, &forms::instance<TestWindow>());
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(w.loads, 0);
  w.Show();
  w.Show();
  EXPECT_TRUE(w.Loaded());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.loads, 1);
  EXPECT_EQ(w.Caption(), "Test window");
  // Each window class has its own instance.
  EXPECT_NE(static_cast<void*>(&forms::instance<OtherWindow>()), static_cast<void*>(&w));
}

TEST_F(FormsTest, TouchingAControlLoadsTheWindowWithoutShowingIt) {
  TestWindow& w = forms::instance<TestWindow>();
  // Reading a control's caption loads the window once but leaves it hidden.
  EXPECT_EQ(w.Label1.Caption(), "label");
  EXPECT_TRUE(w.Loaded());
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.loads, 1);
}

TEST_F(FormsTest, UnloadDiscardsTheInstanceAndTheNextOneStartsAfresh) {
  TestWindow& first = forms::instance<TestWindow>();
  first.Show();
  first.Text1.setText("typed");
  const int destroyedBefore = TestWindow::destroyed;
  // Unload runs QueryUnload with vbFormCode, hides and discards the window, and exists turns false
  // at once; the object lives on until events are processed, so the reference stays usable here.
  first.Unload();
  EXPECT_EQ(first.unloadModes, std::vector<int>{forms::vbFormCode});
  EXPECT_FALSE(first.Loaded());
  EXPECT_FALSE(first.Visible());
  EXPECT_TRUE(first.Discarded());
  // Destroyed later, not inside the call that unloaded it.
  EXPECT_EQ(TestWindow::destroyed, destroyedBefore);
  EXPECT_FALSE(forms::exists<TestWindow>());

  // A new instance loads from its layout again, so the text typed into the first one is gone.
  TestWindow& second = forms::instance<TestWindow>();
  second.Show();
  EXPECT_EQ(second.loads, 1);
  EXPECT_EQ(second.Text1.Text(), "");
  forms::processEvents();
  EXPECT_EQ(TestWindow::destroyed, destroyedBefore + 1);
}

TEST_F(FormsTest, QueryUnloadMayCancel) {
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  // A nonzero cancel keeps the window loaded, shown and the same instance.
  w.onQueryUnload = [](int& cancel, int) { cancel = 1; };
  w.Unload();
  EXPECT_TRUE(w.Loaded());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(&w, &forms::instance<TestWindow>());
}

TEST_F(FormsTest, CloseBoxRunsQueryUnloadInItsOwnMode) {
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  // Closing the widget goes through QueryUnload with vbFormControlMenu and unloads the window as
  // Unload does.
  w.widget()->close();
  EXPECT_EQ(w.unloadModes, std::vector<int>{forms::vbFormControlMenu});
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(forms::exists<TestWindow>());
}

TEST_F(FormsTest, AWindowMayUnloadItselfWhileLoading) {
  TestWindow& w = forms::instance<TestWindow>();
  // Unloading from inside load lets Show return without an error and without showing; QueryUnload
  // still runs once.
  w.onLoad = [&w] { w.Unload(); };
  w.Show();  // passes quietly
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(w.unloadModes.size(), 1u);
  EXPECT_FALSE(forms::exists<TestWindow>());
  forms::processEvents();
}

TEST_F(FormsTest, AWindowMayUnloadItselfInsideItsHandler) {
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  bool after = false;
  w.Command1.onClick([&] {
    w.Unload();
    forms::processEvents();  // must not destroy the window under its handler
    after = w.Discarded();
  });
  const int destroyedBefore = TestWindow::destroyed;
  // The window is destroyed only after the handler has returned and events are processed again.
  w.Command1.click();
  EXPECT_TRUE(after);
  EXPECT_EQ(TestWindow::destroyed, destroyedBefore);
  forms::processEvents();
  EXPECT_EQ(TestWindow::destroyed, destroyedBefore + 1);
}

TEST_F(FormsTest, AMissingControlIsAClearError) {
  try {
    // load fails with a description naming the control the layout lacks.
    forms::instance<BrokenWindow>().load();
    FAIL() << "no error";
  } catch (const com::RuntimeError& e) {
    EXPECT_NE(e.description().find("NoSuchLabel"), std::string::npos);
  }
}

// A layout is found by the name the window gives it among those compiled
// into the program; a name without one is a clear error, not an empty window.
TEST_F(FormsTest, ALayoutNotCompiledInIsAClearError) {
  try {
    forms::instance<UnbuiltWindow>().load();
    FAIL() << "no error";
  } catch (const com::RuntimeError& e) {
    // Error 75 names the layout path in its text, and the window stays unloaded afterwards.
    EXPECT_EQ(e.number(), 75);
    EXPECT_EQ(e.description(), "Window layout :/ui/test/NoSuchWindow.ui not found");
  }
  EXPECT_FALSE(forms::instance<UnbuiltWindow>().Loaded());
}

// ---- The guard ---------------------------------------------------------------

struct Failure {
  // A way to fail inside a handler, and the prompt the guard should show for it.
  const char* name;
  std::function<void()> raise;
  std::string prompt;
};

TEST_F(FormsTest, GuardReportsAnUntrappedFailureAndTheWindowGoesOn) {
  // Numbered errors show number and text, a std exception its what() text, and anything else a
  // fixed text.
  const std::vector<Failure> failures = {
      {"run-time error", [] { com::raise(3021, "No current record."); }, "Run-time error 3021: No current record."},
      {"std exception", [] { throw std::out_of_range("index 7"); }, "Run-time error: index 7"},
      {"anything else", [] { throw 42; }, "Run-time error: unexpected failure"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    boxes.clear();
    TestWindow& w = forms::instance<TestWindow>();
    w.Show();
    int runs = 0;
    w.Command1.onClick([&] {
      ++runs;
      // The hourglass is set before the failure, so the checks below show the guard restores the
      // default pointer and clears the override cursor.
      forms::Screen.setMousePointer(forms::vbHourglass);
      f.raise();
    });
    w.Command1.click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().prompt, f.prompt);
    // Title Message!!! and style 48 for each kind of failure.
    EXPECT_EQ(boxes.last().title, "Message!!!");
    EXPECT_EQ(boxes.last().style, 48);
    EXPECT_EQ(forms::Screen.MousePointer(), forms::vbDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w.Command1.click();  // still usable
    EXPECT_EQ(runs, 2);
  }
}

TEST_F(FormsTest, AFailureInsideANestedHandlerStopsTheWholeAction) {
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  bool outerWentOn = false;
  w.Command2.onClick([] { com::raise(5, "Invalid procedure call"); });
  w.Command1.onClick([&] {
    // The failure in Command2's handler also ends the Command1 handler that clicked it, with one
    // message for both.
    w.Command2.click();
    outerWentOn = true;
  });
  w.Command1.click();
  EXPECT_FALSE(outerWentOn);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Run-time error 5: Invalid procedure call");
}

TEST_F(FormsTest, AUserClickOnTheWidgetIsGuardedToo) {
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  w.Command1.onClick([] { com::raise(13, "Type mismatch"); });
  // A click through the Qt button, not through click(), is caught by the guard too.
  qobject_cast<QAbstractButton*>(w.Command1.widget())->click();
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Run-time error 13: Type mismatch");
}

// The guard's own words follow the language the program shows; the text a
// layer gave its error stays as it was given.
TEST_F(FormsTest, TheGuardWordsAFailureInTheLanguageShown) {
  using strings::Language;
  struct Case {
    Language language;
    const char* numbered;
    const char* standard;
    const char* unnumbered;
    const char* unexpected;
  };
  const Case cases[] = {
      {Language::English, "Run-time error 53: File not found", "Run-time error 13: Type mismatch",
       "Run-time error: bad thing", "Run-time error: unexpected failure"},
      {Language::TraditionalChinese, "執行階段錯誤 53：File not found", "執行階段錯誤 13：型態不符",
       "執行階段錯誤：bad thing", "執行階段錯誤：非預期的失敗"},
      {Language::SimplifiedChinese, "运行时错误 53：File not found", "运行时错误 13：类型不匹配",
       "运行时错误：bad thing", "运行时错误：意外失败"},
  };
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbered);
    strings::setPlatformLanguage(c.language);
    boxes.clear();
    // Four failures per language: a number with its own text, a standard number without text, an
    // exception's text, and a throw of a non-exception; only the guard's words and the standard
    // number's text change with the language.
    for (const auto& raise : std::initializer_list<std::function<void()>>{
             [] { com::raise(53, "File not found"); }, [] { com::raise(com::err::TypeMismatch); },
             [] { throw std::runtime_error("bad thing"); }, [] { throw 1; }}) {
      w.Command1.onClick(raise);
      qobject_cast<QAbstractButton*>(w.Command1.widget())->click();
    }
    EXPECT_EQ(boxes.prompts(), (std::vector<std::string>{c.numbered, c.standard, c.unnumbered, c.unexpected}));
    EXPECT_EQ(boxes.last().title, forms::MessageTitle);
  }
}

TEST_F(FormsTest, EndStopsTheHandlerAndEveryLaterOne) {
  int ends = 0;
  forms::setEndHandler([&] { ++ends; });
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  bool after = false;
  int laterRuns = 0;
  w.Command1.onClick([&] {
    // End runs the end handler once and leaves the handler at once, with no message; ending()
    // stays true and later clicks run nothing.
    forms::End();
    after = true;
  });
  w.Command2.onClick([&] { ++laterRuns; });
  w.Command1.click();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(after);
  EXPECT_TRUE(forms::ending());
  EXPECT_EQ(boxes.count(), 0u);
  w.Command2.click();
  EXPECT_EQ(laterRuns, 0);
}

TEST_F(FormsTest, EndFromAQueryUnloadReachedByTheCloseBox) {
  int ends = 0;
  forms::setEndHandler([&] { ++ends; });
  TestWindow& w = forms::instance<TestWindow>();
  w.Show();
  // End called from QueryUnload, reached by the close box, still gives one end and no message.
  w.onQueryUnload = [](int&, int) { forms::End(); };
  w.widget()->close();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(FormsTest, TheProgramRunsUntilItEnds) {
  // The default end: the event loop quits and runApplication returns.
  int status = forms::runApplication(0, nullptr, [] {
    TestWindow& w = forms::instance<TestWindow>();
    w.Command1.onClick([] { forms::End(); });
    w.Show();
    QTimer::singleShot(0, [] { forms::instance<TestWindow>().Command1.click(); });
  });
  EXPECT_EQ(status, 0);  // a loop that did not quit would never get here
  EXPECT_FALSE(forms::exists<TestWindow>()) << "the windows go with the program";
}

TEST_F(FormsTest, AStartThatFailsIsReportedAndEndsTheProgram) {
  // A start that raises is shown as a message and gives a nonzero status.
  const int status = forms::runApplication(0, nullptr, [] { com::raise(53, "File not found"); });
  EXPECT_NE(status, 0);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().prompt, "Run-time error 53: File not found");
}

TEST_F(FormsTest, HourglassIsARealOverrideCursor) {
  forms::Screen.setMousePointer(forms::vbHourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // The hourglass set twice and the default once leave no override cursor, so repeated settings do
  // not stack.
  forms::Screen.setMousePointer(forms::vbHourglass);
  forms::Screen.setMousePointer(forms::vbDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FormsTest, RecorderAnswersAsScripted) {
  // Scripted answers are used in order; with none left, a Yes/No box answers Yes and style 48
  // answers OK, and every prompt is logged.
  boxes.answer({forms::vbNo});
  EXPECT_EQ(forms::MsgBox("Sure?", forms::vbYesNo, "Q"), forms::vbNo);
  EXPECT_EQ(forms::MsgBox("Again?", forms::vbYesNo, "Q"), forms::vbYes);
  EXPECT_EQ(forms::MsgBox("Fine", 48, "Message!!!"), forms::vbOK);
  EXPECT_EQ(boxes.prompts(), (std::vector<std::string>{"Sure?", "Again?", "Fine"}));
}

}  // namespace
