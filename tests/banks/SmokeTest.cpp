#include <gtest/gtest.h>
#include "banks/BankLibrary.h"
TEST (Smoke, Sizes) { EXPECT_EQ (sizeof (VelmoraBank), 36864u); }
