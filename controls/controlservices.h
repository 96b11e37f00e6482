#pragma once
// Services the controls need from the desktop: a beep for refused input,
// the colour dialog, opening a link and playing a button sound. The
// program routes them through its own services; tests script them. An empty
// member falls back to the Qt default (QApplication::beep, QColorDialog,
// QDesktopServices::openUrl, and silence for sounds).

#include <QString>
#include <functional>
#include <optional>

#include "platform/pxtypes.h"

class QWidget;

struct ControlSound {
  QString name;           // file name, or resource name when resource is set
  bool resource = false;  // the name is a resource, not a file
  bool async = false;     // play without waiting for the end
};

struct ControlServices {
  std::function<void()> Beep;
  // The colour the user chose, or nothing when the dialog was cancelled.
  std::function<std::optional<COLORREF>(QWidget* owner, COLORREF initial)> ChooseColour;
  std::function<void(const QString& link)> OpenLink;
  std::function<void(const ControlSound& sound)> PlaySound;
};

// Installs the services (empty members mean the defaults); returns the old set.
ControlServices SetControlServices(ControlServices services);

void ControlBeep();
std::optional<COLORREF> ControlChooseColour(QWidget* owner, COLORREF initial);
void ControlOpenLink(const QString& link);
void ControlPlaySound(const ControlSound& sound);
