#pragma once
// The font description and the text box record of the text members of
// PxImage (RenderText, RenderTextBox, InitTextBoxInfo).

#include "platform/pxtypes.h"

constexpr int LF_FACESIZE = 32;

// Font weights and the quality that turns smoothing of the letters off.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr BYTE NONANTIALIASED_QUALITY = 3;

// A font description with the fields the text rendering reads. A negative
// height is the letters' em height in pixels, a positive one the height of
// the whole cell (ascent plus descent), 0 a default size; a width other than
// 0 is the average letter width. The face name resolves through fontconfig;
// the character set chooses the code page of texts that are not UTF-8.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfQuality;
  char lfFaceName[LF_FACESIZE];
};

constexpr int PX_TEXTBOX_TEXT_SIZE = 4096;

// Alignment of the lines inside a text box.
enum PxTextAlign : int32_t { PX_TEXT_LEFT = 0, PX_TEXT_CENTER = 1, PX_TEXT_RIGHT = 2 };

// A text box for PxImage::RenderTextBox.
struct PxTextBoxInfo {
  char Text[PX_TEXTBOX_TEXT_SIZE];  // zero-terminated; lines end at carriage returns (13)
  LOGFONTA Font;
  COLORREF TextColor;
  int32_t Align;                    // PxTextAlign
  BYTE Smooth;                      // keep the grey levels of the letters' edges
  BYTE Frame;                       // paint a frame behind the text
  COLORREF FrameColor;
  float Opacity;                    // share of the picture that shows through the frame, 0..1
  BYTE Outline;                     // not used by the drawing
  BYTE CornerPercent;               // frame corner radius in percent of the line height
};
