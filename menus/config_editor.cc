// The configuration editor: its screen, one answer per pass, and the
// prompts of the settings that take a value.
#include "menus/config_editor.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "external/protocols.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/log.h"
#include "session/node_status.h"
#include "store/user_settings.h"
#include "terminal/help_viewer.h"
#include "terminal/terminal.h"

namespace {

constexpr char Rule = static_cast<char>(0xC4);
constexpr size_t LabelWidth = 41;  // ") " and the label, padded with blanks
constexpr int ShortestTimeout = 5;
constexpr int LongestTimeout = 90;

bool ArjOrLhaAvailable() { return !Config.ArjPath.empty() || !Config.LhaPath.empty(); }

std::string YesNo(uint8_t flag) { return flag != 0 ? "YES" : "NO"; }
std::string AlwaysNever(uint8_t flag) { return flag != 0 ? "ALWAYS" : "NEVER"; }

// Cyan letter, yellow label, and the cyan colour for the value that follows.
std::string SettingHead(char letter, const std::string& label) {
  return Ansi.Cyan + letter + Ansi.Yellow + PadRight(") " + label, LabelWidth) + Ansi.Cyan;
}

std::string UploadsValue() { return HasDoorOption('N') ? "DISABLED BY SYSOP" : YesNo(Settings.ScanUploads); }

std::string NewsValue() {
  if (HasDoorOption('A')) return "FORCED BY SYSOP";
  if (Settings.NewsMode == 0) return "WHEN UPDATED";
  return HasDoorOption('C') ? "NEVER" : "ALWAYS";
}

std::string CompressionValue() {
  std::string name = Settings.Compression == 'A' ? "ARJ" : Settings.Compression == 'L' ? "LZH" : "ZIP";
  return name + (ArjOrLhaAvailable() ? " FORMAT" : "  (ARJ/LZH METHOD NOT AVAILABLE)");
}

std::string RuleLine() { return Ansi.Red + RepeatChar(78, Rule) + Ansi.LineEnd; }

// Printed in parts: every Print is cut at 255 characters.
void DrawScreen() {
  const std::string& end = Ansi.LineEnd;
  Print(Ansi.ClearScreen + Ansi.Bold + Ansi.Yellow + "\x1b[1;29H" + "Configuration Editor" + end);
  Print(RuleLine());
  Print(SettingHead('T', "Transfer protocol"));
  ShowProtocol(Settings.Protocol);
  Print(end + SettingHead('A', "Perform unattended download") + YesNo(Settings.Unattended));
  Print(end + SettingHead('Z', "Send packets with zero messages") + YesNo(Settings.ZeroMessagePackets));
  Print(end + SettingHead('O', "Seconds before timed-prompt timeout") + IntToText(Settings.TimeoutSeconds) +
        " SECONDS");
  Print(end + end + SettingHead('N', "Check board for new uploads") + UploadsValue());
  Print(end + SettingHead('B', "Check board for new bulletins") + YesNo(Settings.ScanBulletins));
  Print(end + SettingHead('R', "Read NEWS file") + NewsValue());
  Print(end + SettingHead('W', "Read WELCOME/GOODBYE files") + AlwaysNever(Settings.WelcomeGoodbye));
  Print(end + end + SettingHead('C', "Compression Method") + CompressionValue());
  Print(end + SettingHead('M', "Maximum messages per conference") + IntToText(Settings.MaxPerConference) + end);
  Print(SettingHead('P', "Maximum messages per QWK packet") + IntToText(Settings.MaxPerPacket) + end);
  Print(SettingHead('S', "Maximum size of MESSAGES.DAT") + IntToText(Settings.MaxPacketKb) + "K" + end);
  Print(end + SettingHead('Y', "Send messages you wrote yourself") + YesNo(Settings.OwnMessages));
  Print(end + RuleLine() + end + Ansi.Cyan + "H" + Ansi.Yellow + ")elp " + Ansi.Cyan + "Q" + Ansi.Yellow +
        ")uit or letter of setting to change: " + Ansi.Reset);
}

// The next typed-ahead word, or else the prompt and a line read.
void Ask(const std::string& prompt) {
  if (NextWord()) return;
  Print(prompt);
  InputLine();
}

void Flip(uint8_t& flag) { flag = flag != 0 ? 0 : 1; }

void AskTimeout() {
  Ask(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Timeout in [" + Ansi.Cyan + "5..90" + Ansi.Yellow +
      "] seconds: " + Ansi.Reset);
  if (!IsNumber(Input.Answer)) return;
  int seconds = TextToInt(Input.Answer);
  if (seconds >= ShortestTimeout && seconds <= LongestTimeout) Settings.TimeoutSeconds = uint8_t(seconds);
}

// A count from 1 up to the speed-scaled limit: a larger one is lowered to
// the limit; 0, a negative number or a non-number changes nothing (a
// stored 0 would leave every packet empty).
void AskCount(const std::string& label, uint16_t limit, uint16_t& setting) {
  Ask(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + label + " [" + Ansi.Cyan + "1.." + IntToText(limit) +
      Ansi.Yellow + "]: " + Ansi.Reset);
  if (Input.Answer.empty() || !IsNumber(Input.Answer)) return;
  int32_t count = TextToInt(Input.Answer);
  if (count < 1) return;
  setting = static_cast<uint16_t>(std::min<int32_t>(count, limit));
}

// Kilobytes with an optional "K". The field holds 16 bits: a larger number
// is kept at the field's top instead of wrapping round.
void AskPacketSize() {
  Ask(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Note: 1024K = 1 MB.  Maximum size of MESSAGES.DAT in kilobytes: " +
      Ansi.Reset);
  if (Input.Answer.empty()) return;
  std::string number = Input.Answer;
  size_t k = number.find('K');
  if (k != std::string::npos) number.erase(k, 1);
  if (!IsNumber(number)) return;
  int32_t kb = TextToInt(number);
  if (kb < 0) return;
  Settings.MaxPacketKb = static_cast<uint16_t>(std::min<int32_t>(kb, UINT16_MAX));
}

// Asks until the answer is one of the letters; its first letter is taken.
char AskLetter(const std::string& letters, void (*showChoices)()) {
  for (;;) {
    if (!NextWord()) {
      showChoices();
      InputLine();
    }
    if (!Input.Answer.empty() && InKeySet(letters)) return AnswerFirst();
  }
}

// H only when HSLINK was found: a packet sent with it otherwise has no
// program to run, and the door would end at the caller's next download.
std::string ProtocolLetters() { return Session.HsLinkAvailable ? "XYBZGH" : "XYBZG"; }

void ShowProtocolChoices() {
  std::string rows = Ansi.LineEnd + Ansi.Reset;
  if (Session.HsLinkAvailable) rows += "[H] HS/Link" + Ansi.LineEnd;
  rows += "[X] Xmodem   [Y] Ymodem   [B] Ymodem Batch   [Z] Zmodem";
  if (HasDoorOption('G')) rows += "   [G] Ymodem-G";
  Print(rows + Ansi.LineEnd + Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Select a protocol: " + Ansi.Reset);
}

std::string CompressionLetters() {
  return std::string("Z") + (Config.ArjPath.empty() ? "" : "A") + (Config.LhaPath.empty() ? "" : "L");
}

void ShowCompressionChoices() {
  std::string rows = Ansi.LineEnd + Ansi.Reset + "[Z] ZIP   PKZIP, the archiver of PKWARE" + Ansi.LineEnd;
  if (!Config.ArjPath.empty()) rows += "[A] ARJ   ARJ, the archiver of Robert K. Jung" + Ansi.LineEnd;
  if (!Config.LhaPath.empty()) rows += "[L] LZH   LHA, the archiver of Haruyasu Yoshizaki";
  Print(rows + Ansi.LineEnd + Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Select a compression method: " +
        Ansi.Reset);
}

void AskCompression() {
  if (!ArjOrLhaAvailable()) {
    Print(Ansi.LineEnd + Ansi.Red + "NOTHING AVAILABLE" + Ansi.LineEnd);
    return;
  }
  Settings.Compression = AskLetter(CompressionLetters(), ShowCompressionChoices);
}

void ShowConfigHelp() {
  bool brokeOff = ShowHelp("$config");
  Print(Ansi.LineEnd);
  if (!brokeOff) WaitForReturn();
}

// Acts on one answer; false when the caller leaves.
bool Act(char answer) {
  switch (answer) {
    case 'Q': case EmptyAnswerCode: return false;
    case 'H': case '?': ShowConfigHelp(); break;
    case 'A': Flip(Settings.Unattended); break;
    case 'Z': Flip(Settings.ZeroMessagePackets); break;
    case 'B': Flip(Settings.ScanBulletins); break;
    case 'W': Flip(Settings.WelcomeGoodbye); break;
    case 'Y': Flip(Settings.OwnMessages); break;
    case 'N': if (!HasDoorOption('N')) Flip(Settings.ScanUploads); break;
    case 'R': if (!HasDoorOption('A')) Flip(Settings.NewsMode); break;
    case 'O': AskTimeout(); break;
    case 'M': AskCount("Maximum messages per conference", Config.ConferenceLimit, Settings.MaxPerConference); break;
    case 'P': AskCount("Maximum messages per qwk packet", Config.PacketLimit, Settings.MaxPerPacket); break;
    case 'S': AskPacketSize(); break;
    case 'T': Settings.Protocol = AskLetter(ProtocolLetters(), ShowProtocolChoices); break;
    case 'C': AskCompression(); break;
    default: break;
  }
  return true;
}

}  // namespace

void ConfigEditor() {
  LogLine("C)onfig");
  SetNodeStatus("CONFIG MENU");
  do {
    if (!NextWord()) {
      DrawScreen();
      InputLine();
    }
  } while (Act(AnswerFirst()));
  Print(Ansi.LineEnd + Ansi.Reset + "Saving changes ..." + Ansi.LineEnd);
  SaveSettings();
}
