// Code page 437, the PC character set, as Unicode: how the local screen's
// characters are shown on the sysop's terminal and written to screen dumps.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point shown for a screen character (NUL shows as blank).
char32_t Cp437ToUnicode(uint8_t ch);

// The same as UTF-8 bytes.
std::string Cp437ToUtf8(uint8_t ch);
