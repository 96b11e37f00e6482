#pragma once
// Menus, toolbars and bitmaps of the controls, kept in the program's Qt
// resources in their binary layouts and found by numeric id or by name:
// <root>menus/<name>.menu, <root>toolbars/<name>.toolbar and
// <root>bitmaps/<name>.bmp, where the root is ":/" unless set otherwise.

#include <QByteArray>
#include <QString>

enum class ResourceType { Menu, Toolbar, Bitmap };

// The bytes of the resource; an empty array when there is none.
QByteArray LoadControlResource(ResourceType type, const QString& name);

// Sets the folder the resources are looked up in (ending in '/'); returns the old one.
QString SetControlResourceRoot(const QString& root);
