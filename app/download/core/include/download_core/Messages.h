#pragma once
// String-table ids of the messages the download and the save window show,
// and the one message whose text is fixed.

#include <string_view>

namespace download {

inline constexpr int NoDataMessage = 366;          // "No Data!!     "
inline constexpr int ReconnectMeterMessage = 370;  // "Please disconnect ... again!!"
inline constexpr int NoMeterMessage = 371;         // "No Blood Pressure Meter!! ..."
// Any failure of the download that is not the meter's own answer: the
// library missing or failing, the database refusing the staged readings.
inline constexpr int DownloadFailedMessage = 372;  // "Download failed!!"
inline constexpr int NoNewDataMessage = 379;       // "NO NEW DATA!!!"

inline constexpr std::string_view MemoryTypeTroubleText = "Set MemoryType occurred trouble!! ";
inline constexpr std::string_view MemoryTypeTroubleTitle = "Message!!";

}  // namespace download
