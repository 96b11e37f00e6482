#pragma once
// What a command's update handler decides about its menu item and toolbar
// button. The UI's update pass applies it to the command's action.

#include <optional>
#include <string>

struct CCmdUI {
  bool enabled = true;
  std::optional<bool> checked;    // set when the handler ticks or clears the item
  std::optional<std::string> text;  // set when the handler changes the item text

  void Enable(bool on = true) { enabled = on; }
  void SetCheck(bool on = true) { checked = on; }
  void SetText(std::string t) { text = std::move(t); }
};
