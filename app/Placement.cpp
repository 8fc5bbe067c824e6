#include "app/Placement.h"

#include <algorithm>

namespace {
int Centred(int start, int room, int length)
{
    const int centred = start + (room - length) / 2;
    // Past the far edge only as far as the near edge allows.
    return std::max(start, std::min(centred, start + room - length));
}
}  // namespace

QPoint CentredTopLeft(QSize size, QRect available)
{
    return {Centred(available.x(), available.width(), size.width()),
            Centred(available.y(), available.height(), size.height())};
}
