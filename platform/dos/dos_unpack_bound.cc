// The unpack bound, handed from the door to its unpacking children through
// the environment they inherit.
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"

namespace {

constexpr char BytesVariable[] = "NORDA_UNPACK_BYTES";
constexpr char MembersVariable[] = "NORDA_UNPACK_FILES";

// A positive decimal number from the environment, or fallback.
uint64_t GivenNumber(const char* variable, uint64_t fallback) {
  const char* text = getenv(variable);
  if (text == nullptr || *text < '0' || *text > '9') return fallback;
  char* end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  if (*end != '\0' || value == 0) return fallback;
  return value;
}

}  // namespace

void DosSetUnpackBound(const DosUnpackBound& bound) {
  setenv(BytesVariable, std::to_string(bound.Bytes).c_str(), 1);
  setenv(MembersVariable, std::to_string(bound.Members).c_str(), 1);
}

DosUnpackBound DosGivenUnpackBound() {
  DosUnpackBound bound;
  bound.Bytes = GivenNumber(BytesVariable, DosDefaultUnpackBound.Bytes);
  uint64_t members = GivenNumber(MembersVariable, DosDefaultUnpackBound.Members);
  bound.Members = members > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(members);
  return bound;
}
