#include "chromela/ui/commandrouter.h"

const CommandTarget::Handler* CommandTarget::FindHandler(int id) const {
  const auto it = m_handlers.find(id);
  return it == m_handlers.end() ? nullptr : &it->second;
}

const CommandTarget::UpdateHandler* CommandTarget::FindUpdate(int id) const {
  const auto it = m_updates.find(id);
  return it == m_updates.end() ? nullptr : &it->second;
}

bool CommandRouter::HasHandler(int id) const {
  for (const CommandTarget* t : m_route())
    if (t && t->FindHandler(id)) return true;
  return false;
}

CCmdUI CommandRouter::QueryState(int id) const {
  CCmdUI ui;
  for (const CommandTarget* t : m_route()) {
    if (!t) continue;
    if (const CommandTarget::UpdateHandler* u = t->FindUpdate(id)) {
      (*u)(ui);
      return ui;
    }
  }
  ui.Enable(HasHandler(id));
  return ui;
}

bool CommandRouter::Execute(int id) const {
  if (!QueryState(id).enabled) return false;
  for (const CommandTarget* t : m_route()) {
    if (!t) continue;
    if (const CommandTarget::Handler* h = t->FindHandler(id)) {
      // A copy: the handler may replace itself or the route.
      const CommandTarget::Handler run = *h;
      run();
      return true;
    }
  }
  return false;
}
