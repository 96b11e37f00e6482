#pragma once
// Dialog items carry their control id at the end of their object name
// ("edit1001", "slider1019"); this finds ids and items by it.

#include <QObject>
#include <QWidget>

// The number at the end of the object name; 0 when there is none.
int ControlIdOf(const QObject* o);

// The first child (at any depth) of the given type whose control id is id.
template <class T>
T* FindControl(const QWidget* parent, int id) {
  if (!parent) return nullptr;
  for (T* c : parent->findChildren<T*>())
    if (ControlIdOf(c) == id) return c;
  return nullptr;
}
