/*
 * Swaps in a message box handler for the recorder's lifetime and restores the saved one on
 * destruction. Each call is stored, then answered from the scripted queue or, once that is empty,
 * from the style's button set.
 */
#include "support/MsgBoxRecorder.h"

#include <stdexcept>

namespace support {

MsgBoxRecorder::MsgBoxRecorder() {
  previous_ = forms::setMsgBoxHandler([this](const forms::MsgBoxCall& call) {
    calls_.push_back(call);
    if (!script_.empty()) {
      const int answer = script_.front();
      script_.pop_front();
      return answer;
    }
    // The low three bits pick the button set. For example, style 4 answers vbYes, 2 gives vbAbort,
    // 5 gives vbRetry, and an unlisted value such as 0 gives vbOK.
    switch (call.style & 7) {
      case 2: return forms::vbAbort;
      case 3:
      case 4: return forms::vbYes;
      case 5: return forms::vbRetry;
      default: return forms::vbOK;
    }
  });
}

MsgBoxRecorder::~MsgBoxRecorder() { forms::setMsgBoxHandler(std::move(previous_)); }

void MsgBoxRecorder::answer(std::vector<int> answers) { script_.assign(answers.begin(), answers.end()); }

std::vector<std::string> MsgBoxRecorder::prompts() const {
  std::vector<std::string> all;
  for (const auto& c : calls_) all.push_back(c.prompt);
  return all;
}

const forms::MsgBoxCall& MsgBoxRecorder::last() const {
  if (calls_.empty()) throw std::logic_error("no message box was shown");
  return calls_.back();
}

}  // namespace support
