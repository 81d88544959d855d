#pragma once
// Stands in for the message box while it lives: records every call and
// answers as scripted, so no test waits on a modal box.

#include <deque>
#include <string>
#include <vector>

#include "forms/Runtime.h"

namespace support {

class MsgBoxRecorder {
 public:
  MsgBoxRecorder();
  ~MsgBoxRecorder();
  MsgBoxRecorder(const MsgBoxRecorder&) = delete;
  MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

  // The next answers, in order; after them every box gets the answer of its
  // first button (OK, Yes, Abort or Retry).
  void answer(std::vector<int> answers);

  const std::vector<forms::MsgBoxCall>& calls() const { return calls_; }
  std::vector<std::string> prompts() const;
  size_t count() const { return calls_.size(); }
  const forms::MsgBoxCall& last() const;
  void clear() { calls_.clear(); }

 private:
  std::vector<forms::MsgBoxCall> calls_;
  std::deque<int> script_;
  forms::MsgBoxHandler previous_;
};

}  // namespace support
