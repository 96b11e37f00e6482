#pragma once
// The image formats the file dialogs offer, with what each can open and save.

#include <span>
#include <string>

struct ImageFormatRow {
  int type;                // image type id; -1 for the row of all types
  bool canOpen;
  bool canSave;
  const char* description;
  const char* extensions;  // patterns separated by ';'
};

// The 20 rows in dialog order.
std::span<const ImageFormatRow> ImageFormatTable();

// Description of the first row with this type id; "" when there is none.
std::string GetImageTypeDescription(int type);
