#pragma once
// The document's commands that bring a picture in and take pictures and
// settings out: import (32792), new (57600), effect-picture export (32793)
// and output settings (32789).

class CChromelaApp;
class CommandTarget;
class QString;

// Registers the four handlers on the document's command target.
void RegisterImportExportCommands(CommandTarget& target, CChromelaApp& app);

// The import after its file dialog, also for a file named on the command
// line or dropped on the window: the type comes from the lower-cased
// extension, a file that cannot be read or whose name has no extension says
// why and leaves the kit as it was, then the input-size dialog may resample
// the picture. False when nothing was imported.
bool ImportImageFile(CChromelaApp& app, const QString& path);
// The status bar and the views after an import.
void ShowImportedImage(CChromelaApp& app);
