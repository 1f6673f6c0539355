/*
 * Paints the icon in grid units that the painter scales to the requested size. The order of the
 * three steps matters: the body covers the lower part of the sheet, and the glass goes on top of
 * the body.
 */
#include "app/icon/app_icon.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Drawn on a grid of 64 units.
constexpr double kGrid = 64.0;

void DrawSheet(QPainter& p) {
  p.setPen(QPen(QColor(0x8a, 0x94, 0x9e), 1.2));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(15, 5, 34, 32), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3d, 0x8b, 0xe0));
  p.drawRect(QRectF(19, 9, 11, 9));
  // Lines of text beside the picture, then one under it.
  p.setBrush(QColor(0xb5, 0xbd, 0xc6));
  for (const double y : {10.0, 14.0, 18.0}) p.drawRect(QRectF(33, y, 12, 2));
  p.drawRect(QRectF(19, 22, 26, 2));
}

void DrawBody(QPainter& p) {
  // The gradient runs from 28 to 58, the top and bottom of the body.
  QLinearGradient body(0, 28, 0, 58);
  body.setColorAt(0, QColor(0x55, 0x63, 0x72));
  body.setColorAt(1, QColor(0x23, 0x2b, 0x33));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(4, 28, 56, 30), 7, 7);
  // The lid's edge.
  p.setBrush(QColor(0x6d, 0x7c, 0x8b));
  p.drawRoundedRect(QRectF(4, 28, 56, 7), 4, 4);
}

// Sets no pen itself and relies on DrawBody having switched outlines off.
void DrawGlassAndBeam(QPainter& p) {
  QLinearGradient glass(0, 39, 0, 50);
  glass.setColorAt(0, QColor(0xc8, 0xe8, 0xff));
  glass.setColorAt(1, QColor(0x6f, 0xb4, 0xea));
  p.setBrush(glass);
  p.drawRoundedRect(QRectF(10, 39, 44, 11), 2.5, 2.5);
  // The scan head's line, and the lamp beside the glass.
  p.setBrush(QColor(0x2e, 0xe6, 0x8a));
  p.drawRect(QRectF(10, 43.5, 44, 2));
  p.drawEllipse(QPointF(52, 54), 1.6, 1.6);
}

}  // namespace

QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // At size 32 one grid unit is half a pixel.
  painter.scale(size / kGrid, size / kGrid);
  DrawSheet(painter);
  DrawBody(painter);
  DrawGlassAndBeam(painter);
  return image;
}
