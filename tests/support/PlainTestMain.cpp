/*
 * Runs GoogleTest without a QApplication and exits with RunAllTests' status.
 */
#include "support/RunAllTests.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RunAllTests();
}
