#pragma once
// The readings report: every reading of a zone, newest first, with the page
// count in each page's header and the page number in each footer. Closing
// its window gives the main window its guarded buttons back.

#include <cstdint>
#include <string>

#include "forms/Form.h"
#include "print/DataReport.h"

class DataReport1 : public print::DataReport {
 public:
  DataReport1();
  static DataReport1& instance() { return forms::instance<DataReport1>(); }

 protected:
  void DataReport_QueryClose(std::int16_t& Cancel, std::int16_t CloseMode) override;
};

// Sets the caption of a control of a section of a report, both found by
// name; a name the report lacks, or a control without a caption, raises the
// error to the caller. Returns true.
bool setReportLableValue(print::DataReport& report, const std::string& section, const std::string& control,
                         const std::string& caption);
