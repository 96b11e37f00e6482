// PxRowIterator: whole rows and columns of a picture's pixel block.

#include "imagelib/core/rowiterator.h"

#include <cstring>

#include "imagelib/core/pximage.h"

PxRowIterator::PxRowIterator(PxImage* image) : image(image) {
  if (image) row = image->GetBits(0);
}

DWORD PxRowIterator::RowBytes() const { return image ? image->GetRowBytes() : 0; }

// Null for a picture without pixels; y must lie in 0..height.
BYTE* PxRowIterator::RowAt(int y) const {
  BYTE* first = image ? image->GetBits(0) : nullptr;
  if (!first) return nullptr;
  return first + size_t(y) * RowBytes();
}

bool PxRowIterator::OnRow() const {
  return row && image && y >= 0 && DWORD(y) < image->GetHeight();
}

void PxRowIterator::SetY(int newY) {
  if (!image || newY < 0 || DWORD(newY) > image->GetHeight()) return;
  y = newY;
  row = RowAt(y);
}

BYTE* PxRowIterator::GetRowPointerAt(int newY) {
  SetY(newY);
  return row;
}

void PxRowIterator::MoveToLastRow() {
  if (!image) return;
  x = 0;
  y = int(image->GetHeight()) - 1;
  row = y >= 0 ? RowAt(y) : nullptr;
}

bool PxRowIterator::PrevRow() {
  if (--y < 0) return false;
  if (row) row -= RowBytes();
  return true;
}

void PxRowIterator::WriteRow(const BYTE* buffer, int n) {
  const DWORD rowBytes = RowBytes();
  if (n < 0 || DWORD(n) >= rowBytes) n = int(rowBytes);
  if (!buffer || n <= 0 || !OnRow()) return;
  std::memcpy(row, buffer, size_t(n));
}

void PxRowIterator::ReadRow(BYTE* buffer, int n) const {
  if (!buffer || n <= 0 || !OnRow()) return;
  const DWORD rowBytes = RowBytes();
  if (DWORD(n) > rowBytes) n = int(rowBytes);
  std::memcpy(buffer, row, size_t(n));
}

bool PxRowIterator::ReadColumn(BYTE* column, DWORD col) const {
  if (!column || !image || image->GetBpp() < 8 || col >= image->GetWidth()) return false;
  const BYTE* first = image->GetBits(0);
  if (!first) return false;
  const size_t b = image->GetBpp() / 8;
  const size_t rowBytes = RowBytes();
  const DWORD height = image->GetHeight();
  const BYTE* p = first + col * b;
  for (DWORD i = 0; i < height; ++i, p += rowBytes, column += b) std::memcpy(column, p, b);
  return true;
}

bool PxRowIterator::WriteColumn(const BYTE* column, DWORD col) {
  if (!column || !image || image->GetBpp() < 8 || col >= image->GetWidth()) return false;
  BYTE* first = image->GetBits(0);
  if (!first) return false;
  const size_t b = image->GetBpp() / 8;
  const size_t rowBytes = RowBytes();
  const DWORD height = image->GetHeight();
  BYTE* p = first + col * b;
  for (DWORD i = 0; i < height; ++i, p += rowBytes, column += b) std::memcpy(p, column, b);
  return true;
}

bool PxRowIterator::IsInside() const { return image && image->IsInside(x, y); }
