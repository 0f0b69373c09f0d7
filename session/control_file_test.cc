// The names of the host's control files by kind.
#include <gtest/gtest.h>

#include "session/control_file.h"

TEST(ControlFileName, NamesEachKind) {
  EXPECT_EQ(ControlFileName("C:\\GT", UserCtlFile), "C:\\GT\\USER.CTL");
  EXPECT_EQ(ControlFileName("C:\\B", MessageCtlFile), "C:\\B\\MESSAGE.CTL");
  EXPECT_EQ(ControlFileName("C:\\B", UserMsgIdxFile), "C:\\B\\USER_MSG.IDX");
  EXPECT_EQ(ControlFileName("C:\\GT", FilesIdxFile), "C:\\GT\\FILES.IDX");
  EXPECT_EQ(ControlFileName("C:\\GT", 9), "C:\\GT");
}
