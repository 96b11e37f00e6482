#pragma once
// A push button that paints itself from a table of six colours and can carry
// icons or bitmaps with a caption, a flat look with a hover and a pressed
// edge, a tooltip, its own cursor, sounds, a link opened on click, a
// check-box behaviour (a checkable button) and an owner-drawn drop-down
// menu. Setters answer with the result codes below.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

#include "controls/controlservices.h"
#include "platform/pxtypes.h"

class VxMenu;

class CPicButton : public QPushButton {
  Q_OBJECT

 public:
  // Entries of the colour table.
  enum ColourIndex : BYTE {
    ColourBkHover = 0,   // background while hovered or pressed
    ColourFgHover = 1,   // caption while hovered or pressed
    ColourBkNormal = 2,  // background in the normal state
    ColourFgNormal = 3,  // caption in the normal state
    ColourBkFocus = 4,   // background while focused
    ColourFgFocus = 5,   // caption while focused
    ColourCount = 6,
  };

  // Result codes of the setters.
  enum Result : DWORD {
    ResultOk = 0,
    ResultInvalidResource = 1,
    ResultFailedMask = 2,
    ResultInvalidIndex = 3,
    ResultInvalidPlacement = 4,
    ResultBadParam = 5,
    ResultInvalidPressStyle = 6,
  };

  // Second image values that ask for a copy of the first one.
  static constexpr int AutoGray = -2;
  static constexpr int AutoDarker = -3;

  // Where the image sits against the caption.
  enum Placement : int { ImageLeft = 0, ImageAbove = 1, ImageRight = 2, ImageOverlap = 3 };

  explicit CPicButton(QWidget* parent = nullptr);
  ~CPicButton() override;

  DWORD SetColor(BYTE index, COLORREF colour, bool repaint = true);
  DWORD GetColor(BYTE index, COLORREF* colour) const;
  DWORD ResetColours(bool repaint = true);
  DWORD ShiftColor(BYTE index, short offset, bool repaint = true);

  DWORD SetFlatLook(bool flat = true, bool repaint = true);
  DWORD SetBorderShown(bool show = true, bool repaint = true);
  DWORD SetFlatFocusShown(bool show = true, bool repaint = true);
  DWORD SetHoverAlways(bool always = true);
  DWORD SetImagePlacement(int placement, bool repaint = true);
  // Style 0 moves image and caption by (1, 1) while pressed, style 1 by (0, 2).
  DWORD SetPressOffset(int style, bool repaint = true);

  // Only a checkable button takes a check.
  DWORD SetCheck(bool checked, bool repaint = true);
  bool GetCheck() const;

  // Icons keep their own transparency; the second image (or AutoGray,
  // AutoDarker) is used while the button is neither pressed nor hovered.
  DWORD SetIcons(const QImage& in, const QImage& out = QImage());
  DWORD SetIcons(const QImage& in, int special);
  DWORD SetIcons(const QString& inPath, const QString& outPath = QString(), const QSize& size = QSize());
  // Bitmaps are see-through where they have their transparent colour.
  DWORD SetBitmapPair(const QImage& in, COLORREF transparentIn, const QImage& out = QImage(),
                      COLORREF transparentOut = 0);
  DWORD SetBitmapPair(const QImage& in, COLORREF transparentIn, int special);
  DWORD SetBitmapPair(const QString& inPath, COLORREF transparentIn, const QString& outPath = QString(),
                      COLORREF transparentOut = 0);
  DWORD FitToImage(bool repaint = true);

  // An empty path removes the cursor.
  DWORD SetHoverCursor(const QString& path);

  DWORD SetTipText(const QString& text, bool activate = true);
  void EnableTip(bool activate = true);
  DWORD UseBalloonTips(bool balloon = true);

  DWORD SetLink(const QString& link);
  QString GetLink() const { return m_strLink; }

  // A null name clears the entry of that event (mouse enters, or click).
  DWORD SetSoundForEvent(const QString& name, bool resource, bool onClick, bool async);

  DWORD SetParentBackground(bool on = true, bool repaint = true);
  DWORD CaptureParentBackground(const QPixmap* background);

  // A drop-down menu: the first popup of the menu resource opens below the
  // button on click, and the chosen command is posted to the owner as a
  // WM_COMMAND ControlMessage. Menu id 0 only removes the menu. The toolbar
  // (when not 0) gives the items their images.
  DWORD AttachMenu(UINT menuId, QObject* owner, bool xpLook = true, UINT toolbarId = 0,
                   const QSize& imageSize = QSize(16, 15), COLORREF toolbarBackground = 0x00C0C0C0,
                   bool repaint = true);
  // Sent before the drop-down opens, with the popup's handle as wParam.
  DWORD SetMenuNotify(QObject* window, UINT message, std::intptr_t lParam);
  VxMenu* Menu() const { return m_menu.get(); }
  bool IsMenuShown() const { return m_bMenuShown; }

  bool IsDefaultButton() const { return isDefault(); }
  bool IsHovering() const { return m_bHovering; }

  // Image helpers; the transparent colour is left as it is.
  static COLORREF DarkenColour(COLORREF colour, double factor);
  static QImage MakeGrayBitmap(const QImage& img, COLORREF transparent);
  static QImage MakeDarkBitmap(const QImage& img, COLORREF transparent);
  // The bitmap with its transparent colour made see-through (the mask folded
  // into the picture); a null image when none can be made.
  static QImage BuildMask(const QImage& bitmap, COLORREF transparent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

  // Drawing steps, in this order; a derived class may replace any of them.
  // The background may shrink the rectangle the others get.
  virtual DWORD DrawBackground(QPainter& p, QRect& item);
  virtual DWORD DrawBorder(QPainter& p, const QRect& item);
  virtual void DrawButtonIcon(QPainter& p, bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                              bool disabled);
  virtual void DrawButtonBitmap(QPainter& p, bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                                bool disabled);
  virtual void DrawButtonText(QPainter& p, bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                              bool disabled);

 private:
  void OnClicked();
  void OpenMenu();
  void EndHover(bool repaint);
  void FreeImages();
  // Slot of the picture for the present state: 0 pressed or hovered, else 1 when set.
  int ImageSlot(bool pressed, const std::array<QImage, 2>& images) const;
  QRect PlaceImage(bool hasTitle, const QRect& item, QRect& caption, bool pressed, const QSize& image) const;
  void Redraw(bool repaint);

  std::array<COLORREF, ColourCount> m_crColours{};
  bool m_bIsFlat = true;
  bool m_bHovering = false;
  // Taken from the widget each time it is painted.
  bool m_bPressed = false;
  bool m_bFocused = false;
  bool m_bDisabled = false;
  bool m_bDrawBorder = true;
  bool m_bDrawFlatFocus = false;
  bool m_bHoverAlways = true;
  int m_nPlacement = ImageLeft;
  QPoint m_ptImageOrigin{3, 3};
  QPoint m_ptPressOffset{1, 1};
  bool m_bShowDisabledBitmap = true;
  bool m_bParentBackground = false;
  QPixmap m_pmBackground;
  std::array<QImage, 2> m_icons;
  std::array<QImage, 2> m_bitmaps;  // see-through where transparent
  bool m_bHasCursor = false;
  QString m_strTip;
  bool m_bTipActive = false;
  bool m_bBalloonTips = false;
  QString m_strLink;
  std::array<ControlSound, 2> m_sounds;  // mouse enters, click
  std::array<bool, 2> m_bHasSound{};
  std::unique_ptr<VxMenu> m_menu;
  QPointer<QObject> m_menuOwner;
  bool m_bMenuShown = false;
  QPointer<QObject> m_menuNotify;
  UINT m_nMenuNotifyMessage = 0;
  std::intptr_t m_nMenuNotifyParam = 0;
};
