// The main window's captions in English and in both Chinese languages.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextLayout>

#include "Probe.h"
#include "i18n/WModule.h"
#include "strings/StringTable.h"
#include "support/MainWindowTest.h"

namespace {

using WModule::LoadWResString;

// Relies on start(), folder, freshProcess() and the recorded boxes from support::MainWindowTest
// and adds nothing of its own.
class CaptionsTest : public support::MainWindowTest {};

// The table's text at an id of any block.
std::string LoadWResStringAt(int id) {
  // Reads any block directly, so the Chinese text at the English id plus 1000 or 2000 can be
  // compared. An id the table lacks gives an empty string rather than a std::string built from a
  // null pointer.
  const char* text = strings::lookup(id);
  return text ? text : "";
}

// A caption and the English-block id it must come from.
struct Expect {
  std::function<std::string(Form1&)> caption;
  int id;
  const char* english;
};

// Each caption is read through a lambda, so one list serves every language. The id is the English
// block's, and localised text is expected at that id plus the language's offset: Exit at 7 becomes
// 1007 or 2007.
std::vector<Expect> samples() {
  return {
      {[](Form1& f) { return f.print1.Caption(); }, 0, "Print"},
      {[](Form1& f) { return f.EXIT1.Caption(); }, 7, "Exit"},
      {[](Form1& f) { return f.del1.Caption(); }, 8, " Delete Data"},
      {[](Form1& f) { return f.print2.Caption(); }, 9, " Print Data"},
      {[](Form1& f) { return f.view1.Caption(); }, 10, " View Chart"},
      // Panels: one sample of each kind and each tab place.
      {[](Form1& f) { return f.AVG301[0].Caption(); }, 11, "Average"},
      {[](Form1& f) { return f.Option301[1].Caption(); }, 39, "Average Data by Date"},
      {[](Form1& f) { return f.MAX301[2].Caption(); }, 74, "Maximum"},
      {[](Form1& f) { return f.Option206[0].Caption(); }, 109, "Compare All Data"},
      {[](Form1& f) { return f.MIN202[1].Caption(); }, 136, "Minimum"},
      {[](Form1& f) { return f.Option103.Caption(); }, 157, "Compare Data by Date"},
      {[](Form1& f) { return f.Label5[0].Caption(); }, 17, "to"},
      {[](Form1& f) { return f.Label13[4].Caption(); }, 133, "Systolic"},
      {[](Form1& f) { return f.Label22[5].Caption(); }, 155, "Pulse"},
      {[](Form1& f) { return f.Label19[3].Caption(); }, 115, "Time"},
      {[](Form1& f) { return f.Frame2[0].Caption(); }, 185, "Compare Systolic Data"},
      {[](Form1& f) { return f.Label10.Caption(); }, 173, "Please wait a moment !!"},
      {[](Form1& f) { return f.Label3.Caption(); }, 176, "Last Name"},
      {[](Form1& f) { return f.Label2.Caption(); }, 177, "First Name"},
  };
}

TEST_F(CaptionsTest, EnglishByDefault) {
  Form1& f = start();
  for (const Expect& e : samples()) EXPECT_EQ(e.caption(f), e.english) << "id " << e.id;
  // Overwritten at start: the memory type and the zone.
  EXPECT_EQ(f.Label1.Caption(), "7");
  EXPECT_EQ(f.Label23.Caption(), "zone1");
  EXPECT_EQ(f.Caption(), "Calvora BP Management");
  // Label10 holds the wait message, which a normal start leaves hidden.
  EXPECT_FALSE(f.Label10.Visible());
  EXPECT_FALSE(f.Label4.Visible());
}

TEST_F(CaptionsTest, ChineseFromTheSystemLocaleInModeOne) {
  struct Case {
    const char* lang;
    int offset;
    const char* exit;
  };
  for (const Case& c : std::vector<Case>{{"zh_TW.UTF-8", 1000, "離開"}, {"zh_CN.UTF-8", 2000, "退出"}}) {
    SCOPED_TRACE(c.lang);
    // Each locale gets a fresh process and its own folder, so neither the window nor the language
    // mode of the previous case is reused.
    freshProcess();
    support::TempDataFolder own;
    // Mode 1 takes the language from the system locale set on the next line, and it has to be in
    // the folder before start().
    own.writeLanguageMode("1");
    support::SystemLanguage language(c.lang);
    Form1& f = start();
    EXPECT_EQ(f.EXIT1.Caption(), c.exit);
    for (const Expect& e : samples()) {
      if (e.id == 173 || e.id == 185) continue;  // checked below
      const std::string expected = LoadWResStringAt(e.id + c.offset);
      EXPECT_EQ(e.caption(f), expected) << "id " << e.id;
      // Also requiring a difference from English means an entry that holds the English text cannot
      // pass.
      EXPECT_NE(e.caption(f), e.english) << "id " << e.id;
    }
    // Only layout 3's first tab has localised frames.
    EXPECT_EQ(f.Frame1[0].Caption(), LoadWResStringAt(11 + c.offset));
    EXPECT_EQ(f.Frame2[0].Caption(), LoadWResStringAt(185 + c.offset));
    EXPECT_EQ(f.Frame3[0].Caption(), LoadWResStringAt(186 + c.offset));
    // Places 1 to 5 keep their English frame captions in both languages.
    for (int place = 1; place < 6; ++place) {
      EXPECT_EQ(f.Frame1[place].Caption(), "Average");
      EXPECT_EQ(f.Frame2[place].Caption(), "Compare Systolic Data");
      EXPECT_EQ(f.Frame3[place].Caption(), "Compare Diastolic Data");
    }
  }
}

TEST_F(CaptionsTest, TraditionalChineseFramesOfTheFirstTab) {
  support::SystemLanguage language("zh_TW.UTF-8");
  folder.writeLanguageMode("1");
  Form1& f = start();
  EXPECT_EQ(f.Frame1[0].Caption(), "平均值");
  EXPECT_EQ(f.Frame2[0].Caption(), "收縮壓");
  EXPECT_EQ(f.Frame3[0].Caption(), "舒張壓");
}

TEST_F(CaptionsTest, ChineseCaptionsHaveGlyphs) {
  support::SystemLanguage language("zh_TW.UTF-8");
  folder.writeLanguageMode("1");
  Form1& f = start();
  for (forms::Control* c : std::initializer_list<forms::Control*>{&f.Label2, &f.Label6[0], &f.Label15[2]}) {
    auto* label = qobject_cast<QLabel*>(c->widget());
    // One unbounded line is laid out so that glyphRuns() has shaped text to return.
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
      for (quint32 index : run.glyphIndexes()) {
        // Glyph index 0 is a font's missing-glyph box, so a zero means the label's font cannot
        // draw that character.
        EXPECT_NE(index, 0u) << label->text().toStdString() << " lacks a glyph";
        ++glyphs;
      }
    // Keeps an empty label from passing the loop with nothing checked.
    EXPECT_GT(glyphs, 0);
  }
}

}  // namespace
