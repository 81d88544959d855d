/*
 * Acts on the display named by DISPLAY from outside the program under test. Each public function
 * opens its own XCB connection, sends its requests and waits for a round trip before the
 * connection closes, so the request has been handled when the function returns. stacking reads the
 * window manager's stacking property, and above compares positions in that list. click and drag
 * fake pointer input through XTEST; activate and close send EWMH client messages to the root
 * window.
 */
#include "support/WindowManager.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace support::wm {

namespace {

// A connection of its own to the display, beside the program's.
class Connection {
 public:
  Connection() {
    int screenNumber = 0;
    // A null name means DISPLAY is used; screenNumber receives the screen given in it.
    c_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c_)) {
      // XCB returns a connection object even on failure, and it must still be disconnected.
      xcb_disconnect(c_);
      const char* display = std::getenv("DISPLAY");
      throw std::runtime_error(std::string("cannot reach the X display ") + (display ? display : "(none)"));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Steps through the roots to the display's screen; screen 0 keeps the first root.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
  }
  ~Connection() { xcb_disconnect(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const { return c_; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t atom(const char* name) const {
    // With only_if_exists 0, the server creates the atom if it is missing.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // XCB allocates replies with malloc, so they are released with free.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c_, cookie, nullptr),
                                                                         &std::free);
    if (!reply) throw std::runtime_error(std::string("the X server has no atom ") + name);
    return reply->atom;
  }

  // Returns once the server has handled every request sent before.
  void sync() const {
    // X handles a connection's requests in order, so the reply to this cheap request arrives only
    // after every earlier request has been handled.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    if (xcb_connection_has_error(c_)) throw std::runtime_error("the X display went away");
  }

  // A client message to the root window, as EWMH has a client ask the
  // window manager.
  void askWindowManager(const char* message, Window window, std::initializer_list<std::uint32_t> data) const {
    // Zeroed, so unused data words stay 0; data may hold at most five words.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(message);
    std::copy(data.begin(), data.end(), event.data.data32);
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for these requests.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sync();
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
};

constexpr std::uint32_t FromPager = 2;  // EWMH source indication: a pager or taskbar

}  // namespace

std::vector<Window> stacking() {
  const Connection x;
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(x.get(), 0, x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(x.get(), cookie, nullptr), &std::free);
  if (!reply) throw std::runtime_error("the window manager gives no stacking order");
  const auto* windows = static_cast<const Window*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes, so 12 bytes give 3 windows; if the property is missing, the list
  // is empty.
  const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(Window));
  return std::vector<Window>(windows, windows + count);
}

bool above(Window upper, Window lower) {
  const std::vector<Window> order = stacking();
  const auto u = std::find(order.begin(), order.end(), upper);
  const auto l = std::find(order.begin(), order.end(), lower);
  // The list starts at the bottom, so a later position means higher; the result is false if either
  // window is not listed.
  return u != order.end() && l != order.end() && u > l;
}

namespace {

constexpr std::uint8_t LeftButton = 1;

void movePointer(const Connection& c, int x, int y) {
  // Detail 0 makes the motion absolute, in root-window coordinates.
  xcb_test_fake_input(c.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, c.root(), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 0);
  c.sync();
}

void button(const Connection& c, std::uint8_t type) {
  xcb_test_fake_input(c.get(), type, LeftButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  c.sync();
}

}  // namespace

void click(int x, int y) {
  const Connection c;
  movePointer(c, x, y);
  button(c, XCB_BUTTON_PRESS);
  button(c, XCB_BUTTON_RELEASE);
}

void drag(int fromX, int fromY, int toX, int toY) {
  const Connection c;
  movePointer(c, fromX, fromY);
  button(c, XCB_BUTTON_PRESS);
  constexpr int Steps = 10;
  for (int i = 1; i <= Steps; ++i) {
    // Integer steps: from 100 to 200, step 3 gives 130, and step 10 lands exactly on the target.
    movePointer(c, fromX + (toX - fromX) * i / Steps, fromY + (toY - fromY) * i / Steps);
    // The pause makes each step arrive as a separate motion event.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  button(c, XCB_BUTTON_RELEASE);
}

void activate(Window window) {
  const Connection c;
  // Data words: source, timestamp, and 0 for the currently active window.
  c.askWindowManager("_NET_ACTIVE_WINDOW", window, {FromPager, XCB_CURRENT_TIME, 0});
}

void close(Window window) {
  const Connection c;
  // Here the timestamp comes first, then the source.
  c.askWindowManager("_NET_CLOSE_WINDOW", window, {XCB_CURRENT_TIME, FromPager});
}

}  // namespace support::wm
