// The main view's image in the layout libsane's reference reads: packed
// R, G, B rows, top-down.
#pragma once

#include "packed_image.h"
#include "view/korvel_view.h"

namespace e2e {

korvel::test::Image FromView(TKorvelView& view);
// The image's first rows only.
korvel::test::Image FirstRows(korvel::test::Image image, int32_t rows);

}  // namespace e2e
