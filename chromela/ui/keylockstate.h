#pragma once
// The keyboard's lock states as the desktop reports them; false where the
// platform has no way to tell (offscreen, Wayland).

enum class KeyLock;

bool DesktopKeyLockState(KeyLock lock);
