#pragma once
// Pictures of the chart's size (the plot's buffer, the picture of its lines) taken on fresh huge
// pages where the system gives them: a picture of a few megabytes then costs a few page faults
// where small pages cost a thousand, and it needs no clearing, since the kernel's zeroed pages
// are transparent already. Opening a graph window takes both at once.
#include <QImage>
#include <QSize>

// A transparent ARGB32 (premultiplied) picture of ASize device pixels at the device pixel ratio
// ARatio. AFresh tells whether it is fresh zeroed memory (not yet touched: clearing it to
// transparent can be left out); otherwise it was filled.
QImage TransparentPicture(const QSize &ASize, qreal ARatio, bool &AFresh);
