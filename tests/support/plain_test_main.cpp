/*
 * Runs GoogleTest tests without Qt and returns RunAllTests' exit status.
 */
#include "support/run_all_tests.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RunAllTests();
}
