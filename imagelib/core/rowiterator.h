#pragma once
// A row cursor over the stored rows of a picture (row 0 is the bottom row).
// It points straight into the pixel block and stays valid only while the
// picture's block is not replaced.

#include "platform/pxtypes.h"

class PxImage;

class PxRowIterator {
 public:
  explicit PxRowIterator(PxImage* image);

  BYTE* GetRowPointer() const { return row; }
  // Accepts 0 <= y <= height; y == height is the position past the last
  // row, through which nothing is read or written.
  void SetY(int y);
  BYTE* GetRowPointerAt(int y);
  void MoveToLastRow();
  bool PrevRow();
  // n below 0 or not below the row bytes copies a whole row.
  void WriteRow(const BYTE* buffer, int n);
  // Copies nothing for n <= 0; at most the row bytes.
  void ReadRow(BYTE* buffer, int n) const;
  // bpp / 8 bytes of pixel col of every row, row 0 first (8 and 24 bits only).
  bool ReadColumn(BYTE* column, DWORD col) const;
  bool WriteColumn(const BYTE* column, DWORD col);
  bool IsInside() const;

 private:
  // Whether the cursor is on a stored row that holds pixels.
  bool OnRow() const;
  BYTE* RowAt(int y) const;
  DWORD RowBytes() const;

  int x = 0;
  int y = 0;
  BYTE* row = nullptr;
  PxImage* image = nullptr;
};
