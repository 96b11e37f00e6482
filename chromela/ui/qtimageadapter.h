#pragma once
// Between Qt's QImage and the picture library: conversions both ways, and a
// PxCanvas over a 32-bit QImage (the view's back buffer) so that pictures
// draw straight into it without a copy.
//
// Pictures store their rows from the bottom, QImage from the top; both keep
// blue, green, red in memory order for 24 bits (Format_BGR888) and blue,
// green, red, fourth byte for 32 bits (Format_RGB32 and Format_ARGB32 on a
// little-endian machine).

#include <QImage>

#include "imagelib/core/pxcanvas.h"

class PxImage;

// The picture as a QImage with the same resolution: a 1-bit picture as
// Format_Mono, a 4- or 8-bit one as Format_Indexed8, both with the palette
// as colour table (entries past the used ones black, the fourth byte as
// alpha when palette alpha is enabled); a 24-bit one as Format_BGR888. A
// picture with an alpha plane becomes Format_ARGB32 with straight alpha.
// Transparency by index or colour plays no part. A null QImage for a
// picture without pixels.
QImage PxImageToQImage(const PxImage& image);

// Makes target a copy of image with the same resolution: Format_Mono and
// Format_MonoLSB give a 1-bit picture, Format_Indexed8 an 8-bit one, each
// with the colour table as palette; every other format a 24-bit picture,
// with an alpha plane when the image has an alpha channel. False with a text
// in target's last error for a null image or a picture that cannot be made;
// target is then as before, apart from that text.
bool QImageToPxImage(const QImage& image, PxImage& target);

// Gives target the image's resolution (a direction without one is left).
void TakeResolution(const QImage& image, PxImage& target);

// A canvas over the pixels of a Format_RGB32, Format_ARGB32 or
// Format_ARGB32_Premultiplied image (origin 0, 0; clip box the whole image).
// The image must outlive the canvas and keep its pixels (no detach) while the
// canvas paints. An invalid canvas for any other format or a null image.
PxCanvas CanvasOnImage(QImage& image);
