// Firing an event. An event is a std::function member that a handler may clear or
// replace while it runs; calling it through a copy keeps the running handler alive
// until it returns. An empty event is skipped.
#pragma once

#include <utility>

namespace calcora {

template <typename Event, typename... Args>
void Fire(const Event& event, Args&&... args) {
  if (!event) return;
  const Event running = event;
  running(std::forward<Args>(args)...);
}

}  // namespace calcora
