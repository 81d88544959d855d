/*
 * Shows a string-table message box and returns the chosen answer's number as text.
 */
#include "texts/Message.h"

#include "i18n/WModule.h"

namespace texts {

std::string showMessage(std::int32_t id, int style, const std::string& title) {
  return std::to_string(forms::MsgBox(WModule::LoadWResString(id), style, title));
}

}  // namespace texts
