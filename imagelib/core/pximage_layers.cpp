// PxImage: the list of layer pictures stacked on a picture.
// An alias only looks at its owner's layers: it never changes the list.

#include <new>

#include "imagelib/core/pximage.h"

LONG PxImage::GetLayerCount() const { return m_Info.LayerCount; }

PxImage* PxImage::GetLayerAt(LONG position) const {
  if (!m_Layers || m_Info.LayerCount <= 0 || position >= m_Info.LayerCount) return nullptr;
  if (position < 0) position = m_Info.LayerCount - 1;
  return m_Layers[position];
}

PxImage* PxImage::GetParentImage() const { return m_Info.Parent; }

bool PxImage::LayerInsert(LONG position) {
  if (IsAlias()) return false;
  const LONG count = m_Layers ? m_Info.LayerCount : 0;
  if (position < 0 || position > count) position = count;

  PxImage** array = new (std::nothrow) PxImage*[size_t(count) + 1];
  if (!array) return false;
  PxImage* layer = new (std::nothrow) PxImage(0);
  if (!layer) {
    delete[] array;
    return false;
  }
  for (LONG i = 0, j = 0; i <= count; ++i)
    array[i] = i == position ? layer : m_Layers[j++];

  layer->m_Info.Parent = this;
  delete[] m_Layers;
  m_Layers = array;
  m_Info.LayerCount = count + 1;
  return true;
}

bool PxImage::LayerRemove(LONG position) {
  if (IsAlias() || !m_Layers) return false;
  const LONG count = m_Info.LayerCount;
  if (position >= count) return false;
  if (position < 0) position = count - 1;
  if (position < 0) return false;

  if (count == 1) {
    delete m_Layers[0];
    delete[] m_Layers;
    m_Layers = nullptr;
    m_Info.LayerCount = 0;
    return true;
  }
  PxImage** array = new (std::nothrow) PxImage*[size_t(count) - 1];
  if (!array) return false;
  delete m_Layers[position];
  for (LONG i = 0, j = 0; i < count; ++i)
    if (i != position) array[j++] = m_Layers[i];
  delete[] m_Layers;
  m_Layers = array;
  m_Info.LayerCount = count - 1;
  return true;
}

void PxImage::LayerRemoveAll() {
  if (IsAlias() || !m_Layers) return;
  for (LONG i = 0; i < m_Info.LayerCount; ++i) delete m_Layers[i];
  delete[] m_Layers;
  m_Layers = nullptr;
  m_Info.LayerCount = 0;
}
