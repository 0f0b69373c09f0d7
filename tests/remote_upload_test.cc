// A remote upload over a pty: the caller's side sends the reply packet with
// lrzsz's sz; the door receives it with its protocol driver, posts the
// replies, books the caller's counters and time-bank deposit, and returns to
// the main menu.
#include <gtest/gtest.h>

#include <string>

#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/host_users.h"

TEST(RemoteUpload, ZmodemReplyIsPostedAndBooked) {
  // Two credits per reply up to a ceiling of 9; JOHN DOE has deposited 5.
  std::vector<std::string> options = RemoteCaller;
  options.insert(options.end(), {"--timebank", "0,0,2,0,9,0"});
  SampleHost host = MakeSampleHost(options);
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  std::vector<ReplyMessage> replies(3);
  for (size_t k = 0; k < replies.size(); ++k) {
    replies[k].Subject = "Remote " + std::to_string(k);
    replies[k].Text = QwkText({"Sent with sz, reply " + std::to_string(k)});
  }
  std::string folder = MakeTempFolder("sender");
  WriteZipArchive(folder + "/NORDATST.REP", {{"NORDATST.MSG", ReplyMessageFile("NORDATST", replies)}});

  UploadCall call = UploadOverLine(host, folder);
  ASSERT_FALSE(call.Shown.empty());
  EXPECT_EQ(call.SenderExit, 0);
  EXPECT_EQ(call.DoorExit, 0);
  const std::string& shown = call.Shown;

  EXPECT_NE(shown.find("Depositing \x1b[36m4\x1b[33m credits into time bank account."), std::string::npos) << shown;
  for (size_t k = 0; k < replies.size(); ++k) {
    std::string posted = MessageWithSubject(host, "0", "Remote " + std::to_string(k));
    EXPECT_NE(posted.find("| ;rep:2\n  | Sent with sz, reply " + std::to_string(k) + "\n"), std::string::npos)
        << posted;
  }
  auto john = gthost::FindHostUser(host.Root, "C:\\GT\\LINES", "JOHN DOE");
  ASSERT_TRUE(john);
  EXPECT_EQ(john->user.timeBank, 34u);
  EXPECT_EQ(john->user.bankDeposited, 9u);
  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  gthost::DoorSettings record = gthost::DecodeSettings(
      gthost::Bytes(settings.begin() + gthost::kSettingsRecordSize, settings.begin() + 2 * gthost::kSettingsRecordSize));
  EXPECT_EQ(record.messagesUploaded, 3u);
  std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
  EXPECT_NE(log.find("received "), std::string::npos) << log;
  EXPECT_NE(log.find(" bytes of [NORDATST.REP] at "), std::string::npos) << log;
}
