#include "model/exception.h"
#include "model/specimen.h"

#include <gtest/gtest.h>

TEST(Smoke, Builds) { vek::TSpecimen s(3, 2); EXPECT_EQ(s.nLM(), 3u); }
