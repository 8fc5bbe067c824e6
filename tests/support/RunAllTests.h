#pragma once

#include <gtest/gtest.h>

// RUN_ALL_TESTS, but a run in which a test skipped (GTEST_SKIP) and none
// failed exits 77, which ctest reports as skipped (SKIP_RETURN_CODE): a
// test that could not run must never show as passed.
inline int RunAllTests()
{
    const int status = RUN_ALL_TESTS();
    if (status == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return status;
}
