// Every text of the table must render with real glyphs: a character that no
// font covers is drawn as glyph 0 (the empty box), which a user cannot read.

#include "strings/PlatformTexts.h"
#include "strings/StringTable.h"

#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QString>
#include <QTextLayout>
#include <QTextLine>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// One application for the whole run, torn down before main returns: Qt's
// font machinery must not outlive it into static destruction.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[19] = "strings_glyph_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

int missingGlyphs(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(100000);
    layout.endLayout();

    int missing = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                ++missing;
    return missing;
}

// Lays out every text of one language block and reports the ids with missing glyphs.
void expectBlockRenders(int offset, const QFont& font)
{
    int checked = 0;
    for (int id : strings::ids()) {
        if (id < offset || id >= offset + 1000)
            continue;
        const QString text = QString::fromUtf8(strings::lookup(id));
        EXPECT_EQ(missingGlyphs(text, font), 0)
            << "id " << id << " \"" << text.toStdString() << "\" with font "
            << font.family().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

class StringTableGlyphs : public ::testing::Test {};

} // namespace

// Without this the checks below could pass by counting nothing.
TEST_F(StringTableGlyphs, CounterSeesACharacterNoFontHas)
{
    EXPECT_GT(missingGlyphs(QString(QChar(0xE000)), QFont()), 0);
    EXPECT_EQ(missingGlyphs(QStringLiteral("Exit"), QFont()), 0);
}

TEST_F(StringTableGlyphs, CjkFamiliesAreInstalled)
{
    for (const char* family : {"Noto Sans CJK TC", "Noto Sans CJK SC"})
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(family))).family().toStdString(), family);
}

TEST_F(StringTableGlyphs, TraditionalChineseRendersWithItsFamily)
{
    expectBlockRenders(1000, QFont(QStringLiteral("Noto Sans CJK TC")));
}

TEST_F(StringTableGlyphs, SimplifiedChineseRendersWithItsFamily)
{
    expectBlockRenders(2000, QFont(QStringLiteral("Noto Sans CJK SC")));
}

// The windows use the default font and rely on the system's font fallback.
TEST_F(StringTableGlyphs, EveryBlockRendersWithTheDefaultFont)
{
    for (int offset : {0, 1000, 2000})
        expectBlockRenders(offset, QFont());
}

// The platform's own words reach the same message boxes.
TEST_F(StringTableGlyphs, PlatformTextsRenderInEveryLanguage)
{
    using strings::Language;
    for (Language language : {Language::English, Language::TraditionalChinese, Language::SimplifiedChinese})
        for (int i = 0; i < strings::PlatformTextCount; ++i) {
            const QString text =
                QString::fromUtf8(strings::platformText(static_cast<strings::PlatformText>(i), language));
            EXPECT_EQ(missingGlyphs(text, QFont()), 0) << text.toStdString();
        }
}
