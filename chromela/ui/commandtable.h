#pragma once
// The command table: every command of the program with its menu place, menu
// text, accelerators, toolbar place and prompt. The frame builds its menus,
// toolbars and shortcuts from it and nothing else.

#include <QString>
#include <span>

enum class CommandBar { None, Main, ImageEdit };

struct CommandInfo {
  int id;            // 0 marks a menu separator
  const char* name;  // symbolic name, for messages and tests
  // Menu place: the top-level menu and its submenus joined by '/'; "" is a
  // command on the menu bar itself; nullptr means no menu item.
  const char* menu;
  const char* text;        // menu text with its mnemonic and accelerator text
  const char* keys[2];     // accelerators in portable key-sequence text
  CommandBar bar;          // toolbar that shows the command
  int slot;                // position on that toolbar; a skipped slot is a separator
  const char* prompt;      // status text, then after '\n' the tooltip; nullptr for none
};

// Rows in menu order; commands without a menu item come last.
std::span<const CommandInfo> CommandTable();

// The row of a command id, or nullptr.
const CommandInfo* FindCommand(int id);

// Top-level menus, left to right.
std::span<const char* const> TopLevelMenus();

// The text shown in the status bar (the prompt up to its newline).
QString CommandStatusText(const CommandInfo& c);
// The tooltip: the prompt's text after the newline, or the menu text without
// mnemonic and accelerator text when the prompt has none.
QString CommandToolTip(const CommandInfo& c);
// Menu text without mnemonic marker and accelerator text ("撤消(&U)\tCtrl+Z" -> "撤消(U)").
QString PlainMenuText(const QString& text);

// Resource name of a toolbar command's image.
QString CommandIconPath(int id);
