// The main window's captions in the language in force.
#include <array>
#include <functional>

#include "i18n/WModule.h"
#include "shell/Form1.h"

using WModule::LoadWResString;

namespace {

// The six tab places of the zone panels: layout 3's tabs 0-2, layout 2's
// tabs 0-1, layout 1. A label array is indexed by place.
constexpr int Places = 6;

template <class T>
T& at(T& single, forms::ControlArray<T>& layout2, forms::ControlArray<T>& layout3, int place) {
  if (place <= 2) return layout3[place];
  if (place <= 4) return layout2[place - 3];
  return single;
}

struct Role {
  std::array<int, Places> ids;
  std::function<void(int place, const std::string& text)> set;
};

}  // namespace

void Form1::resetText() {
  print1.setCaption(LoadWResString(0));
  pc1.setCaption(LoadWResString(5));
  EDIT1.setCaption(LoadWResString(6));
  EXIT1.setCaption(LoadWResString(7));
  del1.setCaption(LoadWResString(8));
  print2.setCaption(LoadWResString(9));
  view1.setCaption(LoadWResString(10));

  auto button = [](forms::CommandButton& single, Array<forms::CommandButton>& l2, Array<forms::CommandButton>& l3) {
    return [&single, &l2, &l3](int place, const std::string& text) { at(single, l2, l3, place).setCaption(text); };
  };
  auto option = [](forms::OptionButton& single, Array<forms::OptionButton>& l2, Array<forms::OptionButton>& l3) {
    return [&single, &l2, &l3](int place, const std::string& text) { at(single, l2, l3, place).setCaption(text); };
  };
  auto label = [](Array<forms::Label>& labels) {
    return [&labels](int place, const std::string& text) { labels[place].setCaption(text); };
  };

  const Role roles[] = {
      // The average group.
      {{11, 40, 67, 94, 119, 168}, button(AVG101, AVG201, AVG301)},
      {{12, 39, 66, 93, 120, 167}, option(Option101, Option201, Option301)},
      {{13, 38, 65, 92, 121, 166}, option(Option102, Option202, Option302)},
      {{17, 41, 68, 95, 122, 169}, label(Label5)},
      {{16, 42, 69, 96, 125, 170}, label(Label6)},
      {{15, 43, 70, 97, 124, 171}, label(Label7)},
      {{14, 44, 71, 98, 123, 172}, label(Label8)},
      // The compare-systolic group.
      {{18, 48, 75, 102, 126, 159}, button(MIN101, MIN201, MIN301)},
      {{19, 47, 74, 101, 127, 158}, button(MAX101, MAX201, MAX301)},
      {{20, 46, 73, 100, 128, 157}, option(Option103, Option203, Option303)},
      {{21, 45, 72, 99, 129, 156}, option(Option104, Option204, Option304)},
      {{27, 49, 76, 103, 130, 160}, label(Label9)},
      {{26, 50, 77, 104, 135, 161}, label(Label11)},
      {{25, 51, 78, 105, 134, 162}, label(Label12)},
      {{24, 52, 79, 106, 133, 163}, label(Label13)},
      {{23, 53, 80, 107, 132, 164}, label(Label14)},
      {{22, 54, 81, 108, 131, 165}, label(Label15)},
      // The compare-diastolic group.
      {{28, 58, 85, 112, 136, 149}, button(MIN102, MIN202, MIN302)},
      {{29, 57, 84, 111, 137, 148}, button(MAX102, MAX202, MAX302)},
      {{30, 56, 83, 110, 138, 147}, option(Option105, Option205, Option305)},
      {{31, 55, 82, 109, 139, 146}, option(Option106, Option206, Option306)},
      {{37, 59, 86, 113, 140, 150}, label(Label16)},
      {{36, 60, 87, 114, 145, 151}, label(Label18)},
      {{35, 61, 88, 115, 144, 152}, label(Label19)},
      {{34, 62, 89, 116, 143, 153}, label(Label20)},
      {{33, 63, 90, 117, 142, 154}, label(Label21)},
      {{32, 64, 91, 118, 141, 155}, label(Label22)},
  };
  for (const Role& role : roles)
    for (int place = 0; place < Places; ++place) role.set(place, LoadWResString(role.ids[place]));

  // Only layout 3's first tab has localised frames; the others keep the
  // layout's English captions.
  Frame1[0].setCaption(LoadWResString(11));
  Frame2[0].setCaption(LoadWResString(185));
  Frame3[0].setCaption(LoadWResString(186));

  Label10.setCaption(LoadWResString(173));
  Label4.setCaption(LoadWResString(174));
  Label1.setCaption(LoadWResString(175));
  Label3.setCaption(LoadWResString(176));
  Label2.setCaption(LoadWResString(177));
  Label23.setCaption(LoadWResString(178));
}
