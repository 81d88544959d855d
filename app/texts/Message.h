#pragma once
// The windows' message boxes whose prompt comes from the string table.

#include <cstdint>
#include <string>

#include "forms/Runtime.h"

namespace texts {

// Shows the text of a string-table id in the language in force, as a rule
// with the exclamation icon and the program's message title, and gives the
// answer as the text of its number, which is how the windows keep it.
std::string showMessage(std::int32_t id, int style = forms::vbExclamation,
                        const std::string& title = forms::MessageTitle);

}  // namespace texts
