#pragma once
// The palette commands of the document: custom colours (the palette window
// over the separated picture's palette, then a new cut to the edited
// palette when the number of colours changed) and the palette-window command.

class CChromelaApp;
class CommandTarget;

// Registers the palette commands on the document's command target.
void RegisterPaletteCommands(CommandTarget& target, CChromelaApp& app);

// Custom colours (32817).
void OnCustomColours(CChromelaApp& app);
