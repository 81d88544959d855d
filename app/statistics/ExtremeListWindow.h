#pragma once
// The result-list windows of the statistics: every reading of the zone that
// holds the extreme value of a Maximum or Minimum button. The button points
// the window's data control at its query, captions the window and shows it;
// the window itself only lists and closes. Each kind exists once, is loaded
// on first touch and is discarded when closed.

#include <cstdint>
#include <string>

#include "ado/Adodc.h"
#include "forms/Forms.h"

class ExtremeListWindow : public forms::Form {
 public:
  ado::Adodc Adodc1;  // no query of its own: the opening button sets it
  forms::DataGrid DataGrid1{this, "DataGrid1"};
  forms::CommandButton EXIT1{this, "EXIT1"};

  void EXIT1_Click();
  void resetText();

 protected:
  ExtremeListWindow(std::string uiResource, std::int32_t exitCaptionId);
  void Form_Load() override;

 private:
  std::int32_t exitCaptionId_;
};

// Maximum Systolic.
class Form4 final : public ExtremeListWindow {
 public:
  Form4();
  static Form4& instance() { return forms::instance<Form4>(); }
};

// Minimum Systolic.
class Form6 final : public ExtremeListWindow {
 public:
  Form6();
  static Form6& instance() { return forms::instance<Form6>(); }
};

// Maximum Diastolic.
class Form7 final : public ExtremeListWindow {
 public:
  Form7();
  static Form7& instance() { return forms::instance<Form7>(); }
};

// Minimum Diastolic.
class Form8 final : public ExtremeListWindow {
 public:
  Form8();
  static Form8& instance() { return forms::instance<Form8>(); }
};
