// The configuration editor: answers typed ahead with their bounds, the
// values the screen shows under the sysop's options, and the record saved.
#include "menus/config_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "external/external_test_fixture.h"
#include "platform/keyboard/keyboard.h"

namespace {

// The fields the editor may change.
void ExpectEdited(const UserSettings& actual, const UserSettings& expected) {
  EXPECT_EQ(actual.Unattended, expected.Unattended);
  EXPECT_EQ(actual.ZeroMessagePackets, expected.ZeroMessagePackets);
  EXPECT_EQ(actual.ScanBulletins, expected.ScanBulletins);
  EXPECT_EQ(actual.WelcomeGoodbye, expected.WelcomeGoodbye);
  EXPECT_EQ(actual.OwnMessages, expected.OwnMessages);
  EXPECT_EQ(actual.ScanUploads, expected.ScanUploads);
  EXPECT_EQ(actual.NewsMode, expected.NewsMode);
  EXPECT_EQ(actual.TimeoutSeconds, expected.TimeoutSeconds);
  EXPECT_EQ(actual.MaxPerConference, expected.MaxPerConference);
  EXPECT_EQ(actual.MaxPerPacket, expected.MaxPerPacket);
  EXPECT_EQ(actual.MaxPacketKb, expected.MaxPacketKb);
  EXPECT_EQ(actual.Protocol, expected.Protocol);
  EXPECT_EQ(actual.Compression, expected.Compression);
}

class ConfigEditorTest : public ExternalTest {
 protected:
  void SetUp() override {
    ExternalTest::SetUp();
    Session.LocalMode = true;
    Session.SettingsRecordNo = 1;
    std::string file(2 * SettingsRecordSize, '\0');
    EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
    WriteHost("c/GT/NORDA.CTL", file);
    KeyboardUseTestInput();
    // A prompt that waits for a key means an answer was not taken.
    InputHooks.IdlePass = [] { throw std::runtime_error("the editor waited for a key"); };
  }
  void TearDown() override {
    InputHooks = InputHookTable{};
    KeyboardReadStdin();
    ExternalTest::TearDown();
  }

  UserSettings Saved() {
    std::string file = ReadHost("c/GT/NORDA.CTL");
    UserSettings saved;
    DecodeSettings(reinterpret_cast<const uint8_t*>(file.data()) + SettingsRecordSize, saved);
    return saved;
  }

  // The screen drawn once for a caller who then quits.
  void DrawAndQuit() {
    KeyboardPushBytes("q\r");
    ConfigEditor();
  }
  static bool Shows(const std::string& text) {
    for (int row = 0; row < 24; ++row)
      if (ScreenRowBytes(row).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ConfigEditorTest, TypedAheadAnswersWithTheirBounds) {
  struct Case {
    std::string Options;
    std::string Words;
    std::function<void(UserSettings&)> Expect;  // the changes from the defaults
  } cases[] = {
      {"", "A Z B W Y N R Q", [](UserSettings& s) {
         s.Unattended = 0, s.ZeroMessagePackets = 1, s.ScanBulletins = 0, s.WelcomeGoodbye = 0;
         s.OwnMessages = 1, s.ScanUploads = 0, s.NewsMode = 0;
       }},
      {"NA", "N R Q", [](UserSettings&) {}},
      {"", "O 4 O 91 O X", [](UserSettings&) {}},
      {"", "O 5", [](UserSettings& s) { s.TimeoutSeconds = 5; }},
      {"", "O 90", [](UserSettings& s) { s.TimeoutSeconds = 90; }},
      {"", "M 500", [](UserSettings& s) { s.MaxPerConference = 100; }},
      {"", "M 40 P 1999", [](UserSettings& s) { s.MaxPerConference = 40, s.MaxPerPacket = 1999; }},
      {"", "P 2001", [](UserSettings& s) { s.MaxPerPacket = 2000; }},
      {"", "M 0 P -3 M X", [](UserSettings&) {}},
      {"", "S 1024K", [](UserSettings& s) { s.MaxPacketKb = 1024; }},
      {"", "S 2048", [](UserSettings& s) { s.MaxPacketKb = 2048; }},
      {"", "S K S KK S 99999", [](UserSettings& s) { s.MaxPacketKb = 65535; }},
      {"", "T Q W X", [](UserSettings& s) { s.Protocol = 'X'; }},
      {"", "T H G", [](UserSettings& s) { s.Protocol = 'G'; }},  // no HSLINK: H is asked again
      {"", "C L", [](UserSettings& s) { s.Compression = 'L'; }},
      {"", "C A", [](UserSettings& s) { s.Compression = 'A'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words);
    Session.DoorOptions = c.Options;
    Settings = DefaultSettings("JOHN DOE");
    UserSettings expected = Settings;
    c.Expect(expected);
    Input.TypeAhead = " " + c.Words + " Q";
    ConfigEditor();
    ExpectEdited(Settings, expected);
    ExpectEdited(Saved(), expected);
  }
}

TEST_F(ConfigEditorTest, WithoutArjAndLhaZipIsAllThereIs) {
  Config.ArjPath.clear();
  Config.LhaPath.clear();
  // C answers at once; the letter after it is the next pass's answer.
  Input.TypeAhead = " C A Q";
  ConfigEditor();
  EXPECT_EQ(Settings.Compression, 'Z');
  EXPECT_EQ(Settings.Unattended, 0);
  EXPECT_TRUE(Shows("NOTHING AVAILABLE"));
  DrawAndQuit();
  EXPECT_TRUE(Shows("C) Compression Method                     ZIP  (ARJ/LZH METHOD NOT AVAILABLE)"));
}

TEST_F(ConfigEditorTest, ScreenValuesUnderTheSysopsOptions) {
  struct Case {
    std::string Options;
    uint8_t NewsMode;
    std::string Uploads, News;
  } cases[] = {
      {"", 1, "YES", "ALWAYS"},
      {"C", 1, "YES", "NEVER"},
      {"C", 0, "YES", "WHEN UPDATED"},
      {"NA", 0, "DISABLED BY SYSOP", "FORCED BY SYSOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options);
    Session.DoorOptions = c.Options;
    Settings.NewsMode = c.NewsMode;
    DrawAndQuit();
    EXPECT_TRUE(Shows("N) Check board for new uploads            " + c.Uploads));
    EXPECT_TRUE(Shows("R) Read NEWS file                         " + c.News));
    EXPECT_TRUE(Shows("C) Compression Method                     ZIP FORMAT"));
  }
}

TEST_F(ConfigEditorTest, ProtocolChoicesFollowHsLinkAndOptionG) {
  Session.HsLinkAvailable = true;
  Session.DoorOptions = "G";
  KeyboardPushBytes("q\r\r");  // not a protocol, then Enter alone: asked again
  Input.TypeAhead = " T";
  KeyboardPushBytes("g q\r");  // the Q typed ahead leaves without a new screen
  ConfigEditor();
  EXPECT_EQ(Settings.Protocol, 'G');
  EXPECT_TRUE(Shows("[H] HS/Link"));
  EXPECT_TRUE(Shows("[X] Xmodem   [Y] Ymodem   [B] Ymodem Batch   [Z] Zmodem   [G] Ymodem-G"));
  Input.TypeAhead = " T H Q";
  ConfigEditor();
  EXPECT_EQ(Settings.Protocol, 'H');
}

}  // namespace

namespace {

// Lines typed only once a prompt waits (the help viewer takes keys typed
// early as break keys).
std::vector<std::string> LinesToType;
void TypeWhenAsked() {
  if (LinesToType.empty()) throw std::runtime_error("the editor waited for a key");
  KeyboardPushBytes(LinesToType.front());
  LinesToType.erase(LinesToType.begin());
}

TEST_F(ConfigEditorTest, HelpWaitsForReturnUnlessTheCallerDeclinedMoreOrBrokeOff) {
  std::string section = "$config\r\n";
  for (int n = 1; n <= 30; ++n) section += "help line " + std::to_string(n) + "\r\n";
  WriteHost("c/GT/NORDA.HLP", section + "$end\r\n");
  InputHooks.IdlePass = TypeWhenAsked;
  // More, then RETURN at the continue prompt, then Q at the screen.
  Input.TypeAhead = " ?";
  LinesToType = {"\r", "\r", "q\r"};
  ConfigEditor();
  EXPECT_TRUE(LinesToType.empty());
  // N at the More prompt: no continue prompt, the next line is the screen's.
  Input.TypeAhead = " H";
  LinesToType = {"n\r", "q\r"};
  ConfigEditor();
  EXPECT_TRUE(LinesToType.empty());
  // A break key during the section: no continue prompt either.
  Input.TypeAhead = " H";
  KeyboardPushBytes(" ");
  LinesToType = {"q\r"};
  ConfigEditor();
  EXPECT_TRUE(LinesToType.empty());
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
