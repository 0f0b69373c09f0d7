// The selection of messages for every scan flag and the special cases.
#include "qwk/want_message.h"

#include <gtest/gtest.h>

namespace {

// Fields not set here keep their defaults, so a test states only what matters to it.
MessageHeader Header(const std::string& from, const std::string& to, uint8_t privacy = 0) {
  MessageHeader header;
  header.From = from;
  header.To = to;
  header.Privacy = privacy;
  return header;
}

// The hash is not 0, so the hash comparisons in WantMessageBy do run. Rights, options and
// OwnMessages stay off until a test turns them on.
WantRules Rules(ScanFlag flag) {
  WantRules rules;
  rules.UserName = "JOHN DOE";
  rules.NameHash = 0x1234;
  rules.Flag = flag;
  return rules;
}

}  // namespace

TEST(WantMessage, ByScanFlag) {
  // Kept as a string of its own: in a literal "\x15ALL" the escape would take the A as one more
  // hex digit.
  const std::string every = "\x15";
  struct Case {
    const char* name;
    MessageHeader header;
    bool all, you, youAndAll;
  } cases[] = {
      {"public to other", Header("X", "BOB"), true, false, false},
      {"public to All", Header("X", "All"), true, false, true},
      {"public to ALL", Header("X", "ALL"), true, false, true},
      {"public to all", Header("X", "all"), true, false, true},
      {"public to caller", Header("X", "JOHN DOE"), true, true, true},
      {"every reader", Header("X", every + "ALL"), true, true, true},
      {"private to other", Header("X", "BOB", 1), false, false, false},
      {"private to caller", Header("X", "JOHN DOE", 1), true, true, true},
      {"private every reader", Header("X", every, 1), true, true, true},
      {"privacy 2 is public", Header("X", "BOB", 2), true, false, false},
  };
  // Each header is tried under all four flags. Not refuses even private mail to the caller, since
  // it never looks at the addressee.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WantMessageBy(c.header, Rules(ScanFlag::All)), c.all);
    EXPECT_EQ(WantMessageBy(c.header, Rules(ScanFlag::You)), c.you);
    EXPECT_EQ(WantMessageBy(c.header, Rules(ScanFlag::YouAndAll)), c.youAndAll);
    EXPECT_FALSE(WantMessageBy(c.header, Rules(ScanFlag::Not)));
  }
}

// The caller's host name and a message's names in every form posting and
// the host may give them: the caller's own mail is found in all of them.
TEST(WantMessage, NamesCompareWithoutCaseAndWithSingleBlanks) {
  // The forms differ in case, in doubled blanks and in blanks at the end, and each caller form is
  // paired with each message form.
  const char* callerForms[] = {"JOHN DOE", "John Doe", "jOhN dOE", "JOHN  DOE", "John Doe  "};
  const char* messageForms[] = {"JOHN DOE", "John Doe", "john  doe", "JOHN   DOE "};
  for (const char* caller : callerForms) {
    for (const char* form : messageForms) {
      SCOPED_TRACE(std::string(caller) + " / " + form);
      WantRules rules = Rules(ScanFlag::All);
      rules.UserName = caller;
      EXPECT_TRUE(AddressedToCaller(Header("X", form), caller));
      for (ScanFlag flag : {ScanFlag::All, ScanFlag::You, ScanFlag::YouAndAll}) {
        rules.Flag = flag;
        EXPECT_TRUE(WantMessageBy(Header("MARY MINOR", form), rules));
        EXPECT_TRUE(WantMessageBy(Header("MARY MINOR", form, 1), rules));  // private to the caller
        // Set back on each pass, because the pass before left it true.
        rules.OwnMessages = false;
        EXPECT_FALSE(WantMessageBy(Header(form, "All"), rules));
        rules.OwnMessages = true;
        // A private message from the caller to someone else gets through only under All, where
        // being its sender is enough. You and YouAndAll look at the addressee alone, and
        // OwnMessages does not widen them.
        EXPECT_EQ(WantMessageBy(Header(form, "MARY MINOR", 1), rules), flag == ScanFlag::All);
      }
    }
    // One letter more, or a missing blank between the words, makes a different name: blanks are
    // reduced but not ignored.
    EXPECT_FALSE(AddressedToCaller(Header("X", "JOHN DOES"), caller));
    EXPECT_FALSE(AddressedToCaller(Header("X", "JOHNDOE"), caller));
  }
}

TEST(WantMessage, PrivateMailRightsOwnMessagesAndNetmail) {
  // Neither from nor to the caller, so under All only a right of the caller can let this private
  // message in.
  MessageHeader other = Header("BOB", "ANN", 1);
  WantRules rules = Rules(ScanFlag::All);
  rules.IsSysop = true;
  EXPECT_TRUE(WantMessageBy(other, rules));
  rules = Rules(ScanFlag::All);
  rules.NetStatusHere = true;
  // Net status alone is not enough; OptionI must be on as well, as the next check shows.
  EXPECT_FALSE(WantMessageBy(other, rules));
  rules.OptionI = true;
  EXPECT_TRUE(WantMessageBy(other, rules));

  // The caller's own messages, private ones included, only with OwnMessages.
  MessageHeader own = Header("JOHN DOE", "ANN", 1);
  rules = Rules(ScanFlag::All);
  // The scan flag accepts this message because the caller sent it, and the later OwnMessages check
  // then refuses it.
  EXPECT_FALSE(WantMessageBy(own, rules));
  rules.OwnMessages = true;
  EXPECT_TRUE(WantMessageBy(own, rules));
  // A name longer than 25 compares by its first 25 characters.
  MessageHeader longName = Header("X", "JOHN DOE THE THIRD OF MANY", 0);
  // Under You only a match with the addressee can pass, so the result depends on the name
  // comparison alone.
  rules = Rules(ScanFlag::You);
  rules.UserName = "JOHN DOE THE THIRD OF MAN";
  EXPECT_TRUE(WantMessageBy(longName, rules));

  // NetmailNode equals the caller's hash on purpose. With NetmailNet 5 it does not count as a
  // stored hash, so the message is wanted until OptionT refuses it for its nonzero net.
  MessageHeader netmail = Header("X", "ALL");
  netmail.NetmailNet = 5;
  netmail.NetmailNode = 0x1234;
  rules = Rules(ScanFlag::All);
  EXPECT_TRUE(WantMessageBy(netmail, rules));
  rules.OptionT = true;
  EXPECT_FALSE(WantMessageBy(netmail, rules));
}

TEST(WantMessage, NeverDeletedNorTheCallersNetStatusPostings) {
  WantRules rules = Rules(ScanFlag::All);
  MessageHeader header = Header("X", "JOHN DOE");
  // A nonzero Status refuses the message before any name or flag is looked at, even though it is
  // addressed to the caller.
  header.Status = 1;
  EXPECT_FALSE(WantMessageBy(header, rules));
  // A fresh header drops the Status of 1, which would otherwise refuse the message and hide what
  // the hash check does.
  header = Header("X", "ALL");
  header.NetmailNode = 0x1234;  // posted by the caller with net status
  EXPECT_FALSE(WantMessageBy(header, rules));
  header = Header("X", "ALL");
  // ReplyLink3 is compared on its own, whatever NetmailNet holds, so this one field is enough to
  // refuse the message.
  header.ReplyLink3 = 0x1234;
  EXPECT_FALSE(WantMessageBy(header, rules));
  // A caller whose name hashes to 0 still gets the ordinary messages.
  rules.NameHash = 0;
  // With a hash of 0 both hash comparisons are skipped; otherwise the zeros in an ordinary header
  // would match the caller and refuse it.
  EXPECT_TRUE(WantMessageBy(Header("X", "ALL"), rules));
}
