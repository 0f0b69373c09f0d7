// CRC-32 (the polynomial EDB88320h of ZIP and ARJ), which ARJ headers carry.
#pragma once

#include <cstdint>
#include <string>

uint32_t Crc32(const std::string& bytes);
