/*
 * Runs CentredTopLeft over a table of sizes and free areas, comparing each corner with the
 * expected one.
 */
#include "app/Placement.h"

#include <gtest/gtest.h>

namespace {

TEST(Placement, CentresButNeverPutsTheTopLeftOffTheFreeArea)
{
    const struct {
        const char* what;
        QSize size;
        QRect available;
        // Half the spare room, rounded down, past the area's own edge: 48 + (1232 - 771) / 2 =
        // 278. An axis without room keeps that edge.
        QPoint topLeft;
    } cases[] = {
        {"fits: centred", {771, 608}, {0, 0, 1280, 1024}, {254, 208}},
        {"fits beside a panel on the left", {771, 608}, {48, 0, 1232, 1024}, {278, 208}},
        {"exactly the free area", {800, 600}, {10, 20, 800, 600}, {10, 20}},
        // Twice the size on a 1280 x 1024 screen: 640 x 512 free.
        {"wider and taller: top-left corner first", {771, 608}, {0, 0, 640, 512}, {0, 0}},
        {"taller only: centred across, top kept", {600, 608}, {0, 24, 640, 488}, {20, 24}},
        {"on a second screen to the right", {771, 608}, {1280, 0, 640, 512}, {1280, 0}},
    };
    // A failed row is named by its text and the remaining rows still run.
    for (const auto& c : cases)
        EXPECT_EQ(CentredTopLeft(c.size, c.available), c.topLeft) << c.what;
}

}  // namespace
