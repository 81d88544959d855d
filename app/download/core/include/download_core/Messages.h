#pragma once
// The one message of the download whose text is fixed, in every language.
// The others are texts of the string table (strings/TextIds.h).

#include <string_view>

namespace download {

inline constexpr std::string_view MemoryTypeTroubleText = "Set MemoryType occurred trouble!! ";
inline constexpr std::string_view MemoryTypeTroubleTitle = "Message!!";

}  // namespace download
