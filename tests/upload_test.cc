// Prepack uploads: "norda - C: XXU-JOHN DOE C:\IN" takes C:\IN\NORDATST.REP,
// unpacks it and posts every reply; the boards are read back through the
// host stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/host_users.h"

namespace {

// A plain, case-sensitive search, so an expected text matches only with the same letters, spacing
// and line ends. An empty part is found in every text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The door's log on this host, which holds what earlier runs on the same host wrote as well.
std::string DoorLog(const SampleHost& host) { return ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")); }

// JOHN DOE's count of messages uploaded, from the record the door made him.
unsigned MessagesUploaded(const SampleHost& host) {
  // The record read is the second in the file, the bytes from kSettingsRecordSize up to twice that
  // size.
  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  // A file too short for two whole records gives 0. Without this check the iterators below would
  // run past the end of the string.
  if (settings.size() < 2 * gthost::kSettingsRecordSize) return 0;
  return gthost::DecodeSettings(gthost::Bytes(settings.begin() + gthost::kSettingsRecordSize,
                                              settings.begin() + 2 * gthost::kSettingsRecordSize))
      .messagesUploaded;
}

}  // namespace

// Posts two replies in one packet and compares the board's report field by field. The first goes
// through the ordinary path with a reference; the second has the less tidy fields: a private
// status, small letters, a leading zero in the date and a text without a line end.
TEST(PrepackUpload, PostsRepliesWithTheirFieldsTextAndLinks) {
  SampleHost host = MakeSampleHost();
  ReplyMessage reply;
  reply.To = "MARY MINOR";
  reply.Subject = "Re: Modems";
  reply.Reference = "2";
  // Each line tests a different rule: a leading dot before ORIGIN comes back as a star, an empty
  // line survives, and 130 characters, more than one 128-byte block holds, come back as one
  // unbroken line.
  reply.Text = QwkText({"Hello Mary,", ".ORIGIN: a dot line", "", std::string(130, 'x'), "--- my reader 1.0"});
  ReplyMessage toSysop;
  // The star marks the reply as private, which the report shows as privacy 1.
  toSysop.Status = '*';
  toSysop.To = "SYSOP";
  // The caller's own name in other letters is accepted, and the message is posted as from JOHN
  // DOE. Another person's name is refused, as the test with the forged reply shows.
  toSysop.From = "john doe";
  toSysop.Subject = "NE: bagged";
  toSysop.Date = "03-01-00";
  toSysop.Time = "09:05";
  toSysop.Text = "no line end at the end";
  // The count takes in the reply's own header: one header block and one block for this short text
  // make 2. The leading spaces must not spoil the number.
  toSysop.Blocks = "     2";  // right-aligned, as some readers write it
  // The BBS ID in small letters, texts padded with NULs.
  PlaceReplyPacket(host, ReplyMessageFile("nordatst", {reply, toSysop}, '\0'));

  DoorRun run = RunPrepackUpload(host);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  // New messages on the sample host's board 0 are numbered from 31, so the two replies are 31 and
  // 32 in packet order.
  std::string posted = BoardReport(host, "0", 31, 32);
  // Weekdays count from Sunday as 1, so 12-20-26, a Sunday, gives 1, and 3-01-00 in the second
  // message, a Wednesday, gives 4.
  EXPECT_TRUE(Has(posted, "message 31\n  number: 31\n  status: 0\n  from: JOHN DOE\n  to: Mary Minor\n"
                          "  subject: Re: Modems\n  date: 12-20-26\n  time: 13:05\n  weekday: 1\n"
                          "  privacy: 0\n  flags: 00h\n  netmail: 0/0\n  reply links: 0 0 0\n  reply to: 2\n"))
      << posted;
  EXPECT_TRUE(Has(posted, "| ;rep:2\n  | Hello Mary,\n  | *ORIGIN: a dot line\n  | \n  | " + std::string(130, 'x') +
                              "\n  | --- my reader 1.0\n"))
      << posted;
  // SYSOP is replaced by the sysop's name, and the leading zeros of date and time become spaces:
  // 03-01-00 is stored as " 3-01-00" and 09:05 as " 9:05".
  EXPECT_TRUE(Has(posted, "message 32\n  number: 32\n  status: 0\n  from: JOHN DOE\n  to: Sam Sysop\n"
                          "  subject: NE: bagged\n  date:  3-01-00\n  time:  9:05\n  weekday: 4\n"
                          "  privacy: 1\n  flags: 10h\n"))
      << posted;
  // A note from the door goes in after the ;rep line and is set off from the caller's text by one
  // blank line. The other refusal notes in these tests have the same layout.
  EXPECT_TRUE(Has(posted, "| ;rep:2\n  | [NORDA: message marked (BAGGED) so that MBAGGER does not process it]\n  | \n"
                          "  | no line end at the end\n"))
      << posted;
  // The link must be made on both sides: message 31 says it replies to 2, and message 2 gets 31 in
  // its first free link.
  EXPECT_TRUE(Has(BoardReport(host, "0", 2, 2), "reply links: 31 0 0")) << BoardReport(host, "0", 2, 2);
  std::string log = DoorLog(host);
  EXPECT_TRUE(Has(log, "U)pload")) << log;
  // The log pads its fields with spaces to a fixed width, so the spaces before each bracket are
  // part of what is compared.
  EXPECT_TRUE(Has(log, "msg [LO/MAIN      ] TO [Mary Minor      ] RE [Re: Modems      ]")) << log;
  EXPECT_FALSE(HostFileExists(SamplePath(host, "NORDA1.WRK")));
}

// Puts one reply for each rule into a single packet, so a refused reply must also leave those
// after it to be posted. A refused reply isn't lost: it lands on board 1 with a note giving the
// reason.
TEST(PrepackUpload, ConferenceRulesSendRefusedRepliesToTheSysopBoard) {
  struct Case {
    // The conference field as text, exactly as it goes into the packet, so that spaces and letters
    // can be tried: " 6 " is taken as 6, while abc is quoted back in the note.
    std::string Conference;
    char Status;
    std::string Subject;
    std::string Board;  // where it lands
    std::string Privacy;
    std::string Note;   // "" none
  };
  // Without option D a rule sends the reply privately to the sysop's board.
  std::vector<Case> refused = {
      {"5", ' ', "In news", "1", "1", "Cannot post messages in a read only conference"},
      {"6", '*', "Private in public", "1", "1", "Cannot post private messages in a public messages only conference"},
      {"7", ' ', "Public in private", "1", "1",
       "Cannot post public messages in a private messages only confernece"},
      {"600", ' ', "Nowhere", "1", "1", "conference (600) does not exist"},
      {"30", ' ', "Above my level", "1", "1", "conference (30) does not exist"},
      {"abc", ' ', "No number", "1", "1", "conference (abc) does not exist"},
      {" 6 ", ' ', "Public in public", "6", "0", ""},
      {"7", '+', "Private in private", "7", "1", ""},
  };
  // With option D the privacy changes instead.
  std::vector<Case> changed = {
      {"5", ' ', "In news", "5", "1", ""},
      {"6", '*', "Private in public", "6", "0", ""},
      {"7", ' ', "Public in private", "7", "1", ""},
      {"600", ' ', "Nowhere", "1", "1", "conference (600) does not exist"},
  };
  // Each table runs on its own fresh host. Conference 600 is in both with the same outcome,
  // because option D changes the privacy and cannot supply a conference that doesn't exist.
  for (const auto& [options, cases] : {std::pair{std::string("-"), refused}, std::pair{std::string("D"), changed}}) {
    SCOPED_TRACE("options " + options);
    SampleHost host = MakeSampleHost();
    std::vector<ReplyMessage> replies;
    for (const Case& c : cases) {
      ReplyMessage reply;
      reply.Conference = c.Conference;
      reply.Status = c.Status;
      reply.Subject = c.Subject;
      reply.Text = QwkText({"Text of " + c.Subject});
      replies.push_back(reply);
    }
    PlaceReplyPacket(host, ReplyMessageFile("NORDATST", replies));
    DoorRun run = RunPrepackUpload(host, options);
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Subject);
      // Messages are looked up by subject, so the subjects within one table must differ.
      std::string message = MessageWithSubject(host, c.Board, c.Subject);
      // Stops the test when the message is missing, and prints the board it should have been on,
      // as the checks below need its text.
      ASSERT_FALSE(message.empty()) << BoardReport(host, c.Board);
      EXPECT_TRUE(Has(message, "privacy: " + c.Privacy + "\n")) << message;
      // With a note the text is ;rep, note, blank line, body; without one the body follows ;rep
      // directly. For conference 600 the second line is "[NORDA: conference (600) does not
      // exist]".
      std::string text = c.Note.empty() ? "| ;rep:2\n  | Text of " + c.Subject + "\n"
                                        : "| ;rep:2\n  | [NORDA: " + c.Note + "]\n  | \n  | Text of " + c.Subject + "\n";
      EXPECT_TRUE(Has(message, text)) << message;
    }
  }
}

// The packet holds the same reply three times with a forged one between the first and second copy.
// Without options one copy is posted, with X all three; the forged one is refused both times.
TEST(PrepackUpload, RefusesForeignWritersAndDuplicatesAndScansOnlyOnceWithOptionX) {
  ReplyMessage reply;
  reply.Subject = "Twice";
  reply.Text = QwkText({"same"});
  ReplyMessage forged = reply;
  forged.From = "SAM SYSOP";
  forged.Subject = "Forged";
  // With option X only the packet's first reply is scanned: both later
  // copies go in.
  for (const auto& [options, copies] : {std::pair{std::string("-"), 1}, std::pair{std::string("X"), 3}}) {
    SCOPED_TRACE("options " + options);
    SampleHost host = MakeSampleHost();
    PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {reply, forged, reply, reply}));
    DoorRun run = RunPrepackUpload(host, options);
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    // Starting at message 31 leaves the sample board's own messages out of the count.
    std::string board = BoardReport(host, "0", 31);
    size_t posted = 0;
    // Counts the copies by searching on from one character past the last hit. The line end in the
    // search text keeps a longer subject that begins with Twice from counting.
    for (size_t at = board.find("subject: Twice\n"); at != std::string::npos; at = board.find("subject: Twice\n", at + 1))
      ++posted;
    EXPECT_EQ(posted, static_cast<size_t>(copies)) << board;
    EXPECT_FALSE(Has(board, "Forged")) << board;
    std::string log = DoorLog(host);
    // Expected under both options: X lifts the duplicate check for later replies but not the check
    // of who wrote them.
    EXPECT_TRUE(Has(log, "identity crisis")) << log;
    // Checks both directions at once: the word must be in the log without options and must be
    // absent with X.
    EXPECT_EQ(Has(log, "duplicate"), options == "-") << log;
  }
}

// The order of the plain table matters, since its replies share one balance. 200/005 and 300/010
// use up the 2 credits, so 012/005 is refused, yet 100/002 after it still goes out because its net
// is free. 999/999 gets the nodelist note although the balance is empty by then.
TEST(PrepackUpload, NetmailIsRoutedChargedAndCheckedAgainstTheNodelist) {
  struct Case {
    // The first text line carries the address. The forms 200/005, ->300/010 and ;nm:abc/005 are
    // all taken as netmail, but 123/45, with two digits after the slash, is ordinary text and
    // stays on board 0.
    std::string FirstLine;
    std::string Board;  // where it lands
    std::string Netmail;
    std::string Note;   // "" none
  };
  // JOHN DOE has 2 credits; the own net 100 is free; LO's netmail goes to
  // LOCALMAIL (2).
  std::vector<Case> plain = {
      {"200/005", "2", "200/5", ""},
      {"100/001", "2", "100/1", ""},
      {"->300/010", "2", "300/10", ""},
      {"012/005", "1", "12/5", "Insufficient netmail credits"},
      {"999/999", "1", "999/999", "Cannot locate net/node 999/999 in nodelist"},
      {"100/002", "2", "100/2", ""},
      {"123/45", "0", "0/0", ""},
  };
  // Option V takes every node; a net that is no number is refused.
  std::vector<Case> withV = {
      {"999/999", "2", "999/999", ""},
      {";nm:abc/005", "1", "0/0", "Netmail net/node not specified correctly"},
  };
  for (const auto& [options, cases] : {std::pair{std::string("-"), plain}, std::pair{std::string("V"), withV}}) {
    SCOPED_TRACE("options " + options);
    SampleHost host = MakeSampleHost();
    std::vector<ReplyMessage> replies;
    for (const Case& c : cases) {
      ReplyMessage reply;
      reply.To = "SYSOP";
      reply.Subject = "To " + c.FirstLine;
      reply.Text = QwkText({c.FirstLine, "Body"});
      replies.push_back(reply);
    }
    PlaceReplyPacket(host, ReplyMessageFile("NORDATST", replies));
    DoorRun run = RunPrepackUpload(host, options);
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.FirstLine);
      std::string message = MessageWithSubject(host, c.Board, "To " + c.FirstLine);
      ASSERT_FALSE(message.empty()) << BoardReport(host, c.Board);
      // The address line stays in the posted text, after the note if there is one.
      std::string note = c.Note.empty() ? "" : "  | [NORDA: " + c.Note + "]\n  | \n";
      EXPECT_TRUE(Has(message, "| ;rep:2\n" + note + "  | " + c.FirstLine + "\n  | Body\n")) << message;
      if (c.Board != "0") {
        // A refused netmail keeps the address that was read, such as 12/5 without its leading
        // zeros; an address that could not be read gives 0/0.
        EXPECT_TRUE(Has(message, "  netmail: " + c.Netmail + "\n")) << message;
        EXPECT_TRUE(Has(message, c.Note.empty() ? "  to: Sysop\n" : "\n")) << message;  // a netmail keeps "SYSOP"
      } else {
        // An ordinary reply to SYSOP gets the sysop's name, unlike a routed netmail, where the
        // word stands for the addressee at the other node.
        EXPECT_TRUE(Has(message, "  to: Sam Sysop\n")) << message;
      }
    }
  }
}

// Three netmails at 1 credit each meet a balance of 2. The first two are paid for and the third
// goes to the sysop's board, so the single withdrawal is 2.
TEST(PrepackUpload, CreditsSpentAreWithdrawnOnceAtTheEnd) {
  SampleHost host = MakeSampleHost();
  std::vector<ReplyMessage> replies(3);
  for (size_t k = 0; k < replies.size(); ++k) {
    replies[k].Subject = "Charged " + std::to_string(k);
    replies[k].Text = QwkText({"200/005", "Body"});
  }
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", replies));
  DoorRun run = RunPrepackUpload(host);
  EXPECT_TRUE(Has(run.Screen, "Withdrawing 2 netmail credits from main account.")) << run.Screen;
  auto john = gthost::FindHostUser(host.Root, "C:\\GT\\LINES", "JOHN DOE");
  // Stops here when the user is not found, before the result is dereferenced below.
  ASSERT_TRUE(john);
  EXPECT_EQ(john->user.credits, 0u);
  // The sample user starts with 1 credit already spent, so 1 + 2 gives 3.
  EXPECT_EQ(john->user.creditsSpent, 3u);
  EXPECT_TRUE(Has(MessageWithSubject(host, "1", "Charged 2"), "[NORDA: Insufficient netmail credits]"));
}

// Makes two uploads on the same host: first JOHN DOE's netmail from a network that has nowhere to
// route it, then two replies from a caller who may post under other names.
TEST(PrepackUpload, NetworksWithoutNetmailConferenceAndNetStatusCallers) {
  SampleHost host = MakeSampleHost();
  // IN loses its netmail conference, and the default network is none of the list.
  std::string cnfPath = SamplePath(host, "GT/NORDA.CNF");
  std::string cnf = ReadHostFile(cnfPath);
  // If the text is not in the sample configuration, find gives npos and replace throws
  // std::out_of_range, so the test cannot go on with an unchanged file.
  cnf.replace(cnf.find("DN=LO"), 5, "DN=XX");
  // Takes away the two characters ",N", which mark the conference as the network's netmail
  // conference, and keeps the conference itself.
  cnf.replace(cnf.find("INTLMAIL,N"), 10, "INTLMAIL");
  WriteHostFile(cnfPath, cnf);
  ReplyMessage unrouted;
  unrouted.Conference = "20";
  unrouted.Subject = "Unrouted";
  unrouted.Text = QwkText({"300/010", "Body"});
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {unrouted}));
  DoorRun unroutedRun = RunPrepackUpload(host);
  EXPECT_TRUE(Has(MessageWithSubject(host, "1", "Unrouted"), "[NORDA: IN network does not have a netmail conference]"))
      << unroutedRun.Screen;

  // NANCY NETWORK has net status in FN: she posts for others, her name hash
  // goes into the node field, or the third link in a conference with bit 2;
  // FIDOCHAT strips high characters.
  ReplyMessage echo;
  echo.Conference = "10";
  echo.From = "SOMEONE ELSE";
  echo.To = "ALL";
  echo.Subject = "Echo";
  // The space and the bracket end the two hex escapes. The first high byte loses its top bit, E9h
  // to 69h, and comes out as "i"; the second comes out as a backquote.
  echo.Text = QwkText({"caf\xE9 \xF9[1mbold"});
  // Differs from the first only in conference and subject, so the different place of the name hash
  // can only come from the conference.
  ReplyMessage hashed = echo;
  hashed.Conference = "11";
  hashed.Subject = "Hashed";
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {echo, hashed}));
  // The door is started directly because this caller is not JOHN DOE. Her name contains a space
  // and therefore arrives as two arguments.
  DoorRun run = RunDoor(host, {"Z", "C:", "XXU-NANCY", "NETWORK", "C:\\IN"});
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  std::string posted = MessageWithSubject(host, "10", "Echo");
  EXPECT_TRUE(Has(posted, "  from: Someone Else\n")) << posted;
  // The same number, 49028, stands in the node field here and in the third reply link for
  // conference 11 below; the place not used stays 0.
  EXPECT_TRUE(Has(posted, "  netmail: 0/49028\n  reply links: 0 0 0\n")) << posted;
  EXPECT_TRUE(Has(posted, "| ;rep:4\n  | cafi `[1mbold\n")) << posted;
  EXPECT_FALSE(Has(posted, "NORDA 1.0")) << posted;  // no tagline for net status
  posted = MessageWithSubject(host, "11", "Hashed");
  EXPECT_TRUE(Has(posted, "  netmail: 0/0\n  reply links: 0 0 49028\n")) << posted;
}

// Mixes control messages with and without text, and puts the one ordinary reply last. It is posted
// correctly only if the door has stepped over exactly the right number of blocks for every message
// before it.
TEST(PrepackUpload, ControlMessagesAreObeyedOrIgnoredAndTheirBlocksSkipped) {
  SampleHost host = MakeSampleHost();
  ReplyMessage ignored;
  ignored.To = "QMAIL";
  ignored.Subject = "delete";
  ignored.Text = QwkText({"ignored text", "that is skipped"});
  ReplyMessage drop;  // a control message without a text block
  drop.To = "VELKO";
  drop.Conference = "5";
  drop.Subject = "DROP";
  // A count of 1 is the header block alone, so the next header follows at once.
  drop.Blocks = "1";
  ReplyMessage lowerCase;  // "Qmail" is an ordinary addressee
  // The addressee must be in capitals to make a control message, while the command may be in
  // either case: "add" and "DROP" both work.
  lowerCase.To = "Qmail";
  lowerCase.Subject = "To Qmail";
  lowerCase.Text = QwkText({"posted"});
  // The copy keeps the addressee and the block count of 1, so only the conference and the command
  // change.
  ReplyMessage join = drop;
  join.Conference = "11";
  join.Subject = "add";
  ReplyMessage nowhere = join;
  nowhere.Conference = "999";
  ReplyMessage request;
  request.To = "NORDA";
  request.Subject = "dl:program.zip";
  request.Text = QwkText({"please"});
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {ignored, drop, join, nowhere, request, lowerCase}));
  DoorRun run = RunPrepackUpload(host);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "CONTROLTYPE [DELETE] IGNORED")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Unjoined conference (5)")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Joined conference (11)")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "I'm sorry, but conference (999) does not exist.")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Adding file [PROGRAM.ZIP] to tagged file list")) << run.Screen;
  // The request must reach the host's list of tagged files, with its name in capitals, and not
  // just be announced on the screen.
  EXPECT_TRUE(Has(ReadHostFile(SamplePath(host, "GT/GT_TAG.LST")), "PROGRAM.ZIP"));
  std::string posted = MessageWithSubject(host, "0", "To Qmail");
  EXPECT_TRUE(Has(posted, "  to: Qmail\n")) << posted;
  EXPECT_TRUE(Has(posted, "| ;rep:2\n  | posted\n")) << posted;
  EXPECT_FALSE(Has(BoardReport(host, "0"), "ignored text"));
}

// A damaged packet must be found out before anything is posted: in most cases the first reply is
// good and the second broken, and still no board file may change.
TEST(PrepackUpload, HostileAndDamagedPacketsPostNothing) {
  ReplyMessage good;
  good.Subject = "Good";
  good.Text = QwkText({"fine"});
  // Builds a good reply followed by one whose block count is replaced. The second really has 2
  // blocks, header and text, so a count of 3 runs past the end of the file.
  auto withBlocks = [&](const std::string& blocks) {
    ReplyMessage bad = good;
    bad.Subject = "Bad count";
    bad.Blocks = blocks;
    return ReplyMessageFile("NORDATST", {good, bad});
  };
  // Five blocks of 128 bytes: the BBS ID, then header and text of each reply. The second header is
  // therefore block 3, bytes 384 to 511, which the case with NULs overwrites; cutting 10 bytes
  // leaves the last text block short.
  std::string whole = ReplyMessageFile("NORDATST", {good, good});
  const std::string fatal = "fatal error: i/o [100] file [C:\\NORDA1.WRK\\NORDATST.MSG]";
  struct Case {
    std::string Name;
    std::string MessageFile;
    std::string Shown;
  } cases[] = {
      {"wrong BBS ID", ReplyMessageFile("OTHERBBS", {good}), "Incorrect header for [NORDATST]."},
      {"no messages", ReplyMessageFile("NORDATST", {}), "Received a dummy packet with no messages."},
      {"count 0", withBlocks("0"), fatal},
      {"blank count", withBlocks("      "), fatal},
      {"count past the end", withBlocks("3"), fatal},
      {"count not a number", withBlocks("2x"), fatal},
      {"negative count", withBlocks("-1"), fatal},
      {"huge count", withBlocks("999999"), fatal},
      {"truncated last block", whole.substr(0, whole.size() - 10), fatal},
      {"header of NULs", whole.substr(0, 3 * 128) + std::string(128, '\0') + whole.substr(4 * 128), fatal},
      {"shorter than a block", "NORDATST", fatal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleHost host = MakeSampleHost();
    // Taken before the upload, so that any change to a board shows up in the comparison below.
    std::string boards = AllBoardFiles(host);
    PlaceReplyPacket(host, c.MessageFile);
    DoorRun run = RunPrepackUpload(host);
    // A refused packet, even one that ends in the fatal error, still gives exit code 0, so the
    // outcome has to be read from the screen and the log.
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    EXPECT_TRUE(Has(run.Screen, c.Shown)) << run.Screen;
    if (c.Shown == fatal) {
      // Where it broke comes before the fatal error, to the caller and the log.
      std::string damaged = c.Name == "shorter than a block" ? "1" : "2";
      std::string notice = "Reply packet damaged at reply " + damaged + ": none of its replies was posted.";
      // A missing notice fails this as well, since find then gives npos, the largest value.
      EXPECT_LT(run.Screen.find(notice), run.Screen.find(fatal)) << run.Screen;
      EXPECT_TRUE(Has(DoorLog(host), notice)) << DoorLog(host);
    }
    // Compared inside EXPECT_TRUE, so a failure does not print the contents of every board file.
    EXPECT_TRUE(AllBoardFiles(host) == boards);
    EXPECT_FALSE(HostFileExists(SamplePath(host, "NORDA1.WRK")));
  }
}

// The archive and its message file both have names in small letters, and two further members carry
// paths that lead upwards. The reply must be posted all the same, and the other two must not
// remain anywhere below the host's root.
TEST(PrepackUpload, MessageFileInSmallLettersIsReadAndOtherMembersLeaveNothing) {
  SampleHost host = MakeSampleHost();
  ReplyMessage reply;
  reply.Subject = "Small letters";
  reply.Text = QwkText({"found"});
  std::string archive = host.Root + "/IN/nordatst.rep";
  std::filesystem::create_directories(host.Root + "/IN");
  // Members named so that an unpacker keeping paths would write outside.
  WriteZipArchive(archive, {{"nordatst.msg", ReplyMessageFile("NORDATST", {reply})},
                            {"XX/XX/GT/EVIL.TXT", "outside"},
                            {"XX/EVIL2.TXT", "outside"}});
  std::string bytes = ReadHostFile(archive);
  // A ZIP archive holds each name twice, in the local header and in the central directory, so
  // every occurrence is replaced. Old and new names have the same length, 17 and 12 characters,
  // which keeps the archive's offsets and name lengths valid.
  for (auto [from, to] : {std::pair{"XX/XX/GT/EVIL.TXT", "../../GT/EVIL.TXT"}, std::pair{"XX/EVIL2.TXT", "../EVIL2.TXT"}})
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
      bytes.replace(at, std::string(to).size(), to);
  WriteHostFile(archive, bytes);

  DoorRun run = RunPrepackUpload(host);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_FALSE(MessageWithSubject(host, "0", "Small letters").empty()) << run.Screen;
  // Nothing of them is left, outside the work directory or in it (where the
  // next packet built on the node would take them along).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host.Root))
    EXPECT_EQ(entry.path().filename().string().find("EVIL"), std::string::npos) << entry.path();
  EXPECT_FALSE(HostFileExists(SamplePath(host, "NORDA1.WRK")));
}

// Tells two failures apart on one host: a packet that unpacks but lacks the message file, and no
// packet at all.
TEST(PrepackUpload, AnArchiveWithoutTheMessageFileIsReported) {
  SampleHost host = MakeSampleHost();
  std::filesystem::create_directories(host.Root + "/IN");
  WriteZipArchive(host.Root + "/IN/NORDATST.REP", {{"OTHER.MSG", "x"}});
  DoorRun run = RunPrepackUpload(host);
  EXPECT_TRUE(Has(run.Screen, "Your uploaded packet contains no NORDATST.MSG file.  Cannot process.")) << run.Screen;
  EXPECT_TRUE(Has(DoorLog(host), "no [NORDATST.MSG] inside of REP packet"));
  // Makes sure no packet is there for the second run; remove does not mind if the file has already
  // gone.
  std::filesystem::remove(host.Root + "/IN/NORDATST.REP");
  run = RunPrepackUpload(host);
  EXPECT_TRUE(Has(run.Screen, "You have not successfully uploaded the file NORDATST.REP.")) << run.Screen;
}

// Runs the same far reference with and without options. With KRZ the valid reference to message 2
// is not linked either, on either side; without options only the reference outside the board is
// turned down, and its reply is still posted.
TEST(PrepackUpload, OptionsKRZAndReferencesOutsideTheBoard) {
  ReplyMessage reply;
  reply.Subject = "Options";
  reply.Reference = "2";
  reply.Text = QwkText({"text"});
  ReplyMessage farOff;
  farOff.Subject = "Far reference";
  farOff.Reference = "999";
  farOff.Text = QwkText({"text"});
  SampleHost host = MakeSampleHost();
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {reply, farOff}));
  DoorRun run = RunPrepackUpload(host, "KRZ");
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  std::string posted = MessageWithSubject(host, "0", "Options");
  EXPECT_TRUE(Has(posted, "  privacy: 2\n")) << posted;
  EXPECT_TRUE(Has(posted, "  reply to: 0\n")) << posted;
  // The report writes the byte FEh as <FEh>, so the tagline begins with a space and that one
  // character.
  EXPECT_TRUE(Has(posted, "| ;rep:2\n  | text\n  |  <FEh> NORDA 1.0\n")) << posted;
  EXPECT_TRUE(Has(BoardReport(host, "0", 2, 2), "reply links: 0 0 0"));

  SampleHost plain = MakeSampleHost();
  PlaceReplyPacket(plain, ReplyMessageFile("NORDATST", {farOff}));
  run = RunPrepackUpload(plain);
  EXPECT_TRUE(Has(run.Screen, "Invalid reference number.")) << run.Screen;
  EXPECT_TRUE(Has(MessageWithSubject(plain, "0", "Far reference"), "  reply to: 0\n"));
}

// The reply for the full board stands between two ordinary ones, so both must be posted for the
// test to pass: the refusal may neither end the packet nor undo what came before.
TEST(PrepackUpload, AFullBoardRefusesItsReplyAloneAndATailAfterTheBlocksIsPassedOver) {
  auto reply = [](const std::string& conference, const std::string& subject) {
    ReplyMessage r;
    r.Conference = conference;
    r.Subject = subject;
    r.Text = QwkText({"text of " + subject});
    return r;
  };
  // HIGHBASE (4) holds message 65535, the last number a board can give. A
  // conference field of NULs names no conference.
  ReplyMessage nowhere = reply("0", "Nowhere");
  // Built by length because a literal would end at its first NUL. The seven NULs come back as
  // seven tildes in the note.
  nowhere.Conference = std::string(7, '\0');
  std::string file = ReplyMessageFile("NORDATST", {reply("0", "Before"), reply("4", "Into full"),
                                                   reply("0", "After"), nowhere});
  SampleHost host = MakeSampleHost();
  std::string highBase = BoardReport(host, "4");
  // One byte is too little for another header, and here it must not be taken for a damaged reply.
  PlaceReplyPacket(host, file + "\x1A");  // a DOS end-of-file mark after the blocks
  DoorRun run = RunPrepackUpload(host);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_FALSE(Has(run.Screen, "fatal error")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Message not posted as the message base is full")) << run.Screen;
  EXPECT_TRUE(Has(DoorLog(host), "message base full [C:\\GT\\MSG\\HIGHBASE]")) << DoorLog(host);
  EXPECT_EQ(BoardReport(host, "4"), highBase);
  EXPECT_FALSE(MessageWithSubject(host, "0", "Before").empty()) << run.Screen;
  EXPECT_FALSE(MessageWithSubject(host, "0", "After").empty()) << run.Screen;
  // The note quotes the field, cleaned as the reply's lines are.
  std::string note = MessageWithSubject(host, "1", "Nowhere");
  EXPECT_TRUE(Has(note, "| [NORDA: conference (~~~~~~~) does not exist]\n")) << note;
  // Before, After and the reply passed on to the sysop's board count; the one refused by the full
  // board does not.
  EXPECT_EQ(MessagesUploaded(host), 3u);
}

// The packet itself is sound, so the failure comes only while the third reply is being written,
// after two have been posted. Those two must stay, and their count and charge must still be
// recorded.
TEST(PrepackUpload, RepliesPostedBeforeAFatalErrorAreCountedAndCharged) {
  ReplyMessage netmail;
  netmail.Subject = "Charged";
  netmail.Text = QwkText({"200/005", "Body"});
  ReplyMessage plain;
  plain.Subject = "Plain";
  plain.Text = QwkText({"posted"});
  ReplyMessage broken = plain;
  broken.Conference = "6";
  broken.Subject = "Never";
  SampleHost host = MakeSampleHost();
  // PUBLIC's text folder is a file: the third reply's text cannot be written.
  std::string texts = SamplePath(host, "GT/MSG/PUBLIC/GTMSGS");
  // The folder has to go first, as a file cannot be written under the name of an existing folder.
  std::filesystem::remove_all(texts);
  WriteHostFile(texts, "not a folder");
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {netmail, plain, broken}));
  DoorRun run = RunPrepackUpload(host);
  EXPECT_TRUE(Has(run.Screen, "fatal error: i/o")) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Withdrawing 1 netmail credits from main account.")) << run.Screen;
  EXPECT_FALSE(MessageWithSubject(host, "0", "Plain").empty());
  EXPECT_EQ(MessagesUploaded(host), 2u);
  auto john = gthost::FindHostUser(host.Root, "C:\\GT\\LINES", "JOHN DOE");
  ASSERT_TRUE(john);
  // One netmail paid out of 2 credits leaves 1, and the 1 credit spent before becomes 2.
  EXPECT_EQ(john->user.credits, 1u);
  EXPECT_EQ(john->user.creditsSpent, 2u);
}
