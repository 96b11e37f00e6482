#pragma once
// Command routing: each command target (view, document, frame, application)
// keeps handlers and update handlers by command id; the router offers a
// command to the targets in order and refuses one whose update says disabled.

#include <functional>
#include <unordered_map>
#include <vector>

#include "chromela/doc/cmdui.h"

class CommandTarget {
 public:
  using Handler = std::function<void()>;
  using UpdateHandler = std::function<void(CCmdUI&)>;

  // An empty handler takes the command's handler away.
  void OnCommand(int id, Handler handler) { Set(m_handlers, id, std::move(handler)); }
  void OnUpdate(int id, UpdateHandler handler) { Set(m_updates, id, std::move(handler)); }

  const Handler* FindHandler(int id) const;
  const UpdateHandler* FindUpdate(int id) const;

 private:
  template <typename F>
  static void Set(std::unordered_map<int, F>& handlers, int id, F handler) {
    if (handler)
      handlers[id] = std::move(handler);
    else
      handlers.erase(id);
  }

  std::unordered_map<int, Handler> m_handlers;
  std::unordered_map<int, UpdateHandler> m_updates;
};

class CommandRouter {
 public:
  // The targets in the order a command is offered to them; asked on every
  // routing, so the route follows the active view.
  using Route = std::function<std::vector<const CommandTarget*>()>;

  explicit CommandRouter(Route route) : m_route(std::move(route)) {}

  bool HasHandler(int id) const;
  // The first update handler on the route decides; without one a command is
  // enabled exactly when some target handles it.
  CCmdUI QueryState(int id) const;
  // Runs the command's handler unless it is disabled or unhandled; true when
  // a handler ran.
  bool Execute(int id) const;

 private:
  Route m_route;
};
