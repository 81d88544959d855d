// The main window's captions in the language in force.
#include <functional>

#include "i18n/WModule.h"
#include "shell/Form1.h"
#include "strings/TextIds.h"

using WModule::LoadWResString;

namespace {

// The six tab places of the zone panels: layout 3's tabs 0-2, layout 2's
// tabs 0-1, layout 1. A label array is indexed by place.
constexpr int Places = 6;

// Turns a place into its control: places 0 to 2 go to layout 3's array at that index, 3 and 4 to
// layout 2's array at place minus 3, and 5 to the single layout-1 control. For example, place 4
// gives layout2[1].
template <class T>
T& at(T& single, forms::ControlArray<T>& layout2, forms::ControlArray<T>& layout3, int place) {
  if (place <= 2) return layout3[place];
  if (place <= 4) return layout2[place - 3];
  return single;
}

using Setter = std::function<void(int place, const std::string& text)>;
using Average = strings::AverageGroupIds;
using Compare = strings::CompareGroupIds;

// A caption of the average group, and the controls it goes to.
struct AverageRole {
  // Chooses which field of a panel's average ids holds this caption's string id; set then writes
  // the loaded text to that place's control.
  int Average::*id;
  Setter set;
};

// A caption of the compare groups, and the controls it goes to in the
// systolic group and in the diastolic group.
struct CompareRole {
  // One id field gives two captions: it is read from the panel's systolic ids for the systolic
  // group and from its diastolic ids for the diastolic group.
  int Compare::*id;
  Setter systolic;
  Setter diastolic;
};

}  // namespace

void Form1::resetText() {
  const strings::MainWindowIds& ids = strings::textIds.mainWindow;
  print1.setCaption(LoadWResString(ids.print));
  pc1.setCaption(LoadWResString(ids.pcLink));
  EDIT1.setCaption(LoadWResString(ids.edit));
  EXIT1.setCaption(LoadWResString(ids.exit));
  del1.setCaption(LoadWResString(ids.deleteData));
  print2.setCaption(LoadWResString(ids.printData));
  view1.setCaption(LoadWResString(ids.viewChart));

  // The factories return setters that capture the controls by reference. This is sound because the
  // controls are members of this window and the setters are used only inside this call.
  auto button = [](forms::CommandButton& single, Array<forms::CommandButton>& l2, Array<forms::CommandButton>& l3) {
    return [&single, &l2, &l3](int place, const std::string& text) { at(single, l2, l3, place).setCaption(text); };
  };
  auto option = [](forms::OptionButton& single, Array<forms::OptionButton>& l2, Array<forms::OptionButton>& l3) {
    return [&single, &l2, &l3](int place, const std::string& text) { at(single, l2, l3, place).setCaption(text); };
  };
  // Label arrays are already indexed by place, so these setters skip at().
  auto label = [](Array<forms::Label>& labels) {
    return [&labels](int place, const std::string& text) { labels[place].setCaption(text); };
  };

  // The order must match the place numbering that at() and the label arrays use. Swapping two
  // entries would put one tab's captions on another tab.
  const strings::ZonePanelIds* const panels[Places] = {&ids.layout3Tab1, &ids.layout3Tab2, &ids.layout3Tab3,
                                                       &ids.layout2Tab1, &ids.layout2Tab2, &ids.layout1};
  const AverageRole averageRoles[] = {
      {&Average::button, button(AVG101, AVG201, AVG301)},
      {&Average::byDate, option(Option101, Option201, Option301)},
      {&Average::allData, option(Option102, Option202, Option302)},
      {&Average::to, label(Label5)},
      {&Average::systolic, label(Label6)},
      {&Average::diastolic, label(Label7)},
      {&Average::pulse, label(Label8)},
  };
  // Each role captions the matching control of the systolic group and of the diastolic group. For
  // example, minimum goes to MIN1xx and to MIN1xx's diastolic twin MIN1x2.
  const CompareRole compareRoles[] = {
      {&Compare::minimum, button(MIN101, MIN201, MIN301), button(MIN102, MIN202, MIN302)},
      {&Compare::maximum, button(MAX101, MAX201, MAX301), button(MAX102, MAX202, MAX302)},
      {&Compare::byDate, option(Option103, Option203, Option303), option(Option105, Option205, Option305)},
      {&Compare::allData, option(Option104, Option204, Option304), option(Option106, Option206, Option306)},
      {&Compare::to, label(Label9), label(Label16)},
      {&Compare::date, label(Label11), label(Label18)},
      {&Compare::time, label(Label12), label(Label19)},
      {&Compare::systolic, label(Label13), label(Label20)},
      {&Compare::diastolic, label(Label14), label(Label21)},
      {&Compare::pulse, label(Label15), label(Label22)},
  };
  // Each place gets 7 average captions and 10 pairs of compare captions, 27 per place and 162 in
  // all.
  for (int place = 0; place < Places; ++place) {
    const strings::ZonePanelIds& panel = *panels[place];
    for (const AverageRole& role : averageRoles) role.set(place, LoadWResString(panel.average.*role.id));
    for (const CompareRole& role : compareRoles) {
      role.systolic(place, LoadWResString(panel.compareSystolic.*role.id));
      role.diastolic(place, LoadWResString(panel.compareDiastolic.*role.id));
    }
  }

  // Only layout 3's first tab has localised frames; the others keep the
  // layout's English captions.
  Frame1[0].setCaption(LoadWResString(ids.layout3Tab1.average.button));
  // The compare frames take single window-wide ids rather than ids from a panel.
  Frame2[0].setCaption(LoadWResString(ids.compareSystolicFrame));
  Frame3[0].setCaption(LoadWResString(ids.compareDiastolicFrame));

  // Label10 and Label4 are the download's progress labels, which the download hides again when it
  // ends.
  Label10.setCaption(LoadWResString(ids.pleaseWait));
  Label4.setCaption(LoadWResString(ids.complete));
  Label1.setCaption(LoadWResString(ids.memoryType));
  Label3.setCaption(LoadWResString(ids.lastName));
  Label2.setCaption(LoadWResString(ids.firstName));
  Label23.setCaption(LoadWResString(ids.zone));
}
