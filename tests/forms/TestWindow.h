#pragma once
// A window over the test layout, with every kind of control and hooks that
// let a test script its load and close handling.

#include <functional>
#include <vector>

#include "forms/Forms.h"

class TestWindow : public forms::Form {
 public:
  TestWindow() : Form(":/ui/test/TestWindow.ui") { ++created; }
  ~TestWindow() override { ++destroyed; }

  forms::CommandButton Command1{this, "Command1"};
  forms::CommandButton Command2{this, "Command2"};
  forms::Label Label1{this, "Label1"};
  forms::TextBox Text1{this, "Text1"};
  forms::Frame Frame1{this, "Frame1"};
  forms::OptionButton Option1{this, "Option1"}, Option2{this, "Option2"};
  forms::OptionButton Option3{this, "Option3"}, Option4{this, "Option4"};
  forms::DTPicker DTPicker1{this, "DTPicker1"};
  forms::SSTab SSTab1{this, "SSTab1"};
  forms::DataGrid DataGrid1{this, "DataGrid1"};
  forms::MSHFlexGrid MSHFlexGrid1{this, "MSHFlexGrid1"};
  forms::ControlArray<forms::CommandButton> Cmd201{this, "Cmd201", 2};
  forms::CommandButton Cmd101{this, "Cmd101"};
  forms::ControlArray<forms::Label> Caption5{this, "Caption5", 3, 3};

  std::function<void()> onLoad;
  std::function<void(int& cancel, int mode)> onQueryUnload;
  int loads = 0;
  std::vector<int> unloadModes;

  static inline int created = 0;
  static inline int destroyed = 0;

 protected:
  void Form_Load() override {
    ++loads;
    if (onLoad) onLoad();
  }
  void Form_QueryUnload(int& cancel, int mode) override {
    unloadModes.push_back(mode);
    if (onQueryUnload) onQueryUnload(cancel, mode);
  }
};

// A second kind, to tell instances apart.
class OtherWindow : public forms::Form {
 public:
  OtherWindow() : Form(":/ui/test/TestWindow.ui") {}
  forms::Label Label1{this, "Label1"};
};

// A window whose layout is not compiled into the program.
class UnbuiltWindow : public forms::Form {
 public:
  UnbuiltWindow() : Form(":/ui/test/NoSuchWindow.ui") {}
};

// A window whose layout lacks a control it names.
class BrokenWindow : public forms::Form {
 public:
  BrokenWindow() : Form(":/ui/test/TestWindow.ui") {}
  forms::Label Missing{this, "NoSuchLabel"};
};
