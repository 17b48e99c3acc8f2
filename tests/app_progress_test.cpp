#include <gtest/gtest.h>

#include "progressbar.h"

namespace {

// The scan's sequence on one bar across searches: Position 0, Min 0, Max the row count, then a
// step per row. The bar hands the widget only the values that change the drawing, so what a
// new search starts from must not depend on the widget's lagging value.
TEST(ProgressBar, EverySearchStartsAtZeroWhateverTheLastOneLeft) {
  TProgressBar bar;
  bar.resize(395, 17);
  // How many pixels of the bar a value fills; the widget must always show the Position's.
  auto pixels = [&](int value) {
    const qint64 span = qint64(bar.maximum()) - bar.minimum();
    return span <= 0 ? 0 : (qint64(value) - bar.minimum()) * bar.width() / span;
  };
  auto search = [&](int rows, int walked) {
    bar.SetPosition(0);
    bar.SetMin(0);
    bar.SetMax(rows);
    EXPECT_EQ(bar.Position(), 0) << rows;
    for (int i = 0; i < walked; ++i) {
      bar.SetPosition(bar.Position() + 1);
      if (pixels(bar.value()) != pixels(bar.Position())) {
        ADD_FAILURE() << rows << " rows: position " << bar.Position() << " shown as "
                      << bar.value();
        break;
      }
    }
    EXPECT_EQ(bar.Position(), walked);
    bar.Sync();
    EXPECT_EQ(bar.value(), walked);
  };
  search(1000, 1);  // cancelled at row 1: the drawn bar did not move
  search(0, 0);     // an empty detail set
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 0);
  search(10, 3);    // cancelled during row 3
  search(1000000, 1000000);
}

}  // namespace
