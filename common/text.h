// Text helpers shared by every subsystem. Texts are byte strings in the PC
// character set; letters are the ASCII ones only, as on the DOS door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// a..z turned to A..Z; other characters unchanged.
std::string UpperCase(const std::string& text);
char ToUpper(char ch);  // the same for one character

// Runs of blanks made single.
std::string SingleBlanks(const std::string& text);

// Runs of blanks made single; the first character and every letter after
// "_", ".", "-" or a blank in upper case; every other letter in lower case.
std::string ProperName(const std::string& text);

// True when two names are the same caller's: compared as posting stores
// names (without regard to case, runs of blanks as one, trailing blanks
// dropped), each cut to the 25 characters of a packet's name fields.
bool SameName(std::string_view a, std::string_view b);

std::string TrimRight(const std::string& text);               // trailing blanks removed
std::string TrimLeft(const std::string& text);                // leading blanks removed
std::string PadRight(const std::string& text, size_t width);  // blanks added on the right
std::string PadLeft(const std::string& text, size_t width);   // blanks added on the left
std::string ZeroPad(const std::string& text, size_t width);   // "0" added on the left

// Decimal, no padding, "-" for negatives.
std::string IntToText(int64_t value);

// The decimal number of the text (leading blanks, an optional sign, digits
// and nothing else);
// 0 when the text is not a number or does not fit 32 bits.
int32_t TextToInt(const std::string& text);

// True when the text is a decimal number as TextToInt reads it.
bool IsNumber(const std::string& text);

// The characters before the first NUL (all of them when there is none).
std::string NulTrim(const std::string& field);

// The text cut to n characters, padded with NUL up to n.
std::string StoreFixed(const std::string& text, size_t n);

// count copies of ch (count 0..255).
std::string RepeatChar(int count, char ch);

// The text cut to at most n characters.
std::string CutText(const std::string& text, size_t n);
