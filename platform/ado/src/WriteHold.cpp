/*
 * Process-wide counts of write holds per file, and a wait that blocks a writer while its file is
 * held. holdWrites and releaseWrites nest: each hold needs its own release, and the file stays
 * held until its count is back to zero, which wakes every waiter. A release of a file with no hold
 * does nothing. waitWhileWritesHeld takes a key already formed by fileKey, not a path, and tells
 * the observer before and after it blocks.
 */
#include <condition_variable>
#include <map>
#include <mutex>

#include "Engine.h"

namespace ado {
namespace {

struct Holds {
  std::mutex mutex;
  std::condition_variable released;
  std::map<std::string, int> held;  // by file key
  int waiting = 0;
  WriteWaitObserver observer;
};

Holds& holds() {
  static Holds h;
  return h;
}

}  // namespace

void holdWrites(const std::string& path) {
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  ++h.held[detail::fileKey(path)];
}

void releaseWrites(const std::string& path) {
  Holds& h = holds();
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    const auto it = h.held.find(detail::fileKey(path));
    if (it == h.held.end()) return;
    // Erasing the entry at zero is what makes held.count(key) in the wait mean "still held".
    if (--it->second == 0) h.held.erase(it);
  }
  h.released.notify_all();
}

WriteWaitObserver setWriteWaitObserver(WriteWaitObserver observer) {
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  WriteWaitObserver previous = std::move(h.observer);
  h.observer = std::move(observer);
  return previous;
}

int writesWaiting() {
  Holds& h = holds();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.waiting;
}

namespace detail {

void waitWhileWritesHeld(const std::string& key) {
  Holds& h = holds();
  WriteWaitObserver observer;
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.held.count(key)) return;
    observer = h.observer;
  }
  // The observer runs outside the lock: it may touch the windows.
  if (observer) observer(true);
  {
    std::unique_lock<std::mutex> lock(h.mutex);
    ++h.waiting;
    // The predicate is checked again on each wakeup, so a release of another file, or a new hold
    // on this one, keeps the caller waiting.
    h.released.wait(lock, [&] { return !h.held.count(key); });
    --h.waiting;
  }
  if (observer) observer(false);
}

}  // namespace detail
}  // namespace ado
