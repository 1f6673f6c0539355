// The program's icon, drawn at any size: a flatbed scanner with a sheet
// coming out of it and the green line of its scan head.
#pragma once

#include <QImage>

QImage DrawAppIcon(int size);
