// The Jet texts of the windows, rewritten for SQLite outside string literals.

#include <gtest/gtest.h>

#include "ado/Adodc.h"

using ado::translateJet;

TEST(JetTranslate, DateLiteralsBecomeStoredDateText) {
  EXPECT_EQ(translateJet("Date1 Between #03/05/2004# AND #03/10/2004#"),
            "Date1 Between '2004-03-05' AND '2004-03-10'");
  EXPECT_EQ(translateJet("d = #3/5/2004#"), "d = '2004-03-05'");
  EXPECT_EQ(translateJet("d = #03/05/2004 2:30 PM#"), "d = '2004-03-05 14:30:00'");
}

TEST(JetTranslate, BadDateLiteralIsAnError) {
  try {
    translateJet("d = #13/45/2004#");
    FAIL() << "no error";
  } catch (const com::RuntimeError& e) {
    EXPECT_EQ(e.number(), com::err::DatabaseError);
  }
}

TEST(JetTranslate, CintBecomesCast) {
  EXPECT_EQ(translateJet("Time1 between Cint('480') AND CINT( '1020' )"),
            "Time1 between CAST('480' AS INTEGER) AND CAST( '1020'  AS INTEGER)");
  EXPECT_EQ(translateJet("cint(cint(x) + 1)"), "CAST(CAST(x AS INTEGER) + 1 AS INTEGER)");
}

TEST(JetTranslate, LikeWithBareNumberMatchesTheText) {
  EXPECT_EQ(translateJet("Where Remark like 1 ORDER BY `Number`desc"), "Where Remark = '1' ORDER BY `Number`desc");
  EXPECT_EQ(translateJet("Where Remark like 3"), "Where Remark = '3'");
  EXPECT_EQ(translateJet("Where Remark NOT like 2)"), "Where Remark <> '2')");
  // A pattern or an expression stays a LIKE.
  EXPECT_EQ(translateJet("x like '1%'"), "x like '1%'");
  EXPECT_EQ(translateJet("x like 1 + 1"), "x like 1 + 1");
}

TEST(JetTranslate, StringLiteralsAreLeftAlone) {
  EXPECT_EQ(translateJet("a = '#03/05/2004#' AND b = 'Cint(1)' AND c = 'x like 1'"),
            "a = '#03/05/2004#' AND b = 'Cint(1)' AND c = 'x like 1'");
  EXPECT_EQ(translateJet("a = 'O''Brien'"), "a = 'O''Brien'");
}

TEST(JetTranslate, DoubleQuotesAreJetStringLiterals) {
  EXPECT_EQ(translateJet("a = \"O'Brien\""), "a = 'O''Brien'");
  EXPECT_EQ(translateJet("a = \"say \"\"hi\"\"\""), "a = 'say \"hi\"'");
}

TEST(JetTranslate, NamesAndAliasesStayAsWritten) {
  const std::string sql =
      "SELECT `Number` as `序號` , `Date` as `日期`, `Time` as 時間,`Systolic` as 收縮壓 From Bloodpresure ";
  EXPECT_EQ(translateJet(sql), sql);
}

TEST(DataSource, RunsUpToTheProgramsClosingPartOrTheNextSemicolon) {
  EXPECT_EQ(ado::dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/blood.mdb;Persist Security Info=False"),
            "/data/blood.mdb");
  // A folder name holding ";" and "=" is read whole.
  EXPECT_EQ(ado::dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/a/readings;2024=x;y/blood.mdb;"
                              "Persist Security Info=False"),
            "/home/a/readings;2024=x;y/blood.mdb");
  EXPECT_EQ(ado::dataSourceOf("Provider=x;data source = /a b/blood.mdb"), "/a b/blood.mdb");
  EXPECT_EQ(ado::dataSourceOf("Provider=x;Data Source=/a/blood.mdb;Mode=Read"), "/a/blood.mdb");
  EXPECT_EQ(ado::dataSourceOf("/plain/file.db"), "/plain/file.db");
  EXPECT_EQ(ado::dataSourceOf("Provider=x;Persist Security Info=False"), "");
}
