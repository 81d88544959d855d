#pragma once
// A data report: a page header, one detail line for every row of a record
// set and a page footer, each a section of labels and text boxes placed in
// twips. Refresh takes the rows of its record set as they stand then; the
// report window previews the pages, one at a time, and prints them, reading
// each page's rows from the record set when it first needs them (the record
// set keeps the rows of its query as they were at its own refresh, whatever
// is written after). A page-setup change lays the same rows out again, it
// does not query them anew.
//
// The window itself is a window of the program (its layout gives caption and
// size); the report's viewer fills it when it loads. Tab walks the viewer's
// toolbar and page as it walks any window's controls; Ctrl+P prints, Page Up
// and Page Down turn one page, Ctrl+Home and Ctrl+End go to the first and
// the last.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/Form.h"

namespace ado {
class Recordset;
}

namespace print {

// A control of a report section. A label shows its caption (in which "%P"
// and "%p" stand for the page count and the page's number); a text box shows
// the field DataField of the row.
class ReportControl {
 public:
  enum class Kind { Label, TextBox };
  ReportControl(Kind kind, std::string name, long left, long top, long width, long height, std::string text);

  const std::string& Name() const { return name_; }
  Kind kind() const { return kind_; }
  long Left() const { return left_; }
  long Top() const { return top_; }
  long Width() const { return width_; }
  long Height() const { return height_; }
  // The text is drawn within the control's box: what passes its right
  // edge is cut off.
  void setWidth(long width);
  // A text box has no caption: error 438.
  const std::string& Caption() const;
  void setCaption(const std::string& caption);
  const std::string& DataField() const { return text_; }

 private:
  Kind kind_;
  std::string name_;
  long left_, top_, width_, height_;
  std::string text_;  // caption of a label, field of a text box
};

class ReportSection {
 public:
  enum class Kind { PageHeader, Detail, PageFooter };
  ReportSection(std::string name, Kind kind, long height, std::vector<ReportControl> controls);

  const std::string& Name() const { return name_; }
  Kind kind() const { return kind_; }
  long Height() const { return height_; }
  // The control of that name; error 9 when the section has none.
  ReportControl& Controls(const std::string& name);
  const std::vector<ReportControl>& controls() const { return controls_; }

 private:
  std::string name_;
  Kind kind_;
  long height_;
  std::vector<ReportControl> controls_;
};

class DataReport : public forms::Form {
 public:
  // uiResource: the report window's layout; sections: the report's
  // definition, one section of each kind.
  DataReport(std::string uiResource, std::vector<ReportSection> sections);
  ~DataReport() override;

  // The section of that name; error 9 when the report has none.
  ReportSection& Sections(const std::string& name);

  // The report's text: a font family and its size in points. Characters the
  // family lacks come from a CJK face.
  void setFont(const std::string& family, double points);
  // The width of text in the report's font, in twips.
  long TextWidth(const std::string& text);
  // Margins of every page, in twips.
  long LeftMargin = 1440, TopMargin = 1440, RightMargin = 1440, BottomMargin = 1440;

  // The record set whose rows the detail section shows. A record set
  // rebuilt under the report (closed, queried again) shows no rows until
  // the next Refresh.
  void setDataSource(ado::Recordset& rows);

  // Takes the rows the data source holds now (error 3265 when a text box
  // names a field the rows lack), reads the first page's rows and the row
  // count, and lays out the pages; an open report window shows them from
  // its first page.
  void Refresh();

  // Pages for the paper the report is laid out on now.
  long Pages();
  // The page the report window shows (1-based).
  long CurrentPage();

  // Prints the report on the default printer, or, with showDialog, on the
  // printer, pages, copies and paper the user chooses (nothing when the user
  // cancels). The document is written whole before the printer gets it as
  // one job. Error 484 when no printer can be opened, 482 when printing
  // fails or the printer does not take the job (with the printing system's
  // reason).
  void PrintReport(bool showDialog);

  struct Impl;

 protected:
  // Runs before the report window closes, whatever closes it; Cancel
  // non-zero keeps it open. CloseMode: 0 the close box, 1 code.
  virtual void DataReport_QueryClose(std::int16_t& Cancel, std::int16_t CloseMode) {}

  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace print
