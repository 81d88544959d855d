#pragma once
// A private X display for a test program: its own Xvfb server with one
// screen of a known size, and openbox managing its windows, so that windows
// get real frames with title bars and the window manager's placement, as on
// a person's desktop. While the object lives DISPLAY names it; the server
// and the window manager end with the object, and with the test process
// whatever way that ends.
//
// Starting fails with std::runtime_error and the reason: the tests that
// need a desktop fail without one, they are not skipped.

#include <string>
#include <sys/types.h>

namespace support {

class Desktop {
 public:
  // The screen's size in pixels.
  Desktop(int width = 1280, int height = 1024);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  const std::string& display() const { return display_; }

  // How openbox draws a window's title: the font of its title bar (as
  // configured for the tests) and the buttons beside the title.
  static constexpr const char* TitleFont = "sans";
  static constexpr int TitlePointSize = 8;
  static constexpr bool TitleBold = true;
  static constexpr int TitleButtons = 4;  // window icon, iconify, maximize, close ("NLIMC")

 private:
  void stop();

  std::string folder_;
  std::string display_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

}  // namespace support
