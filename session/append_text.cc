// Opening a shared text file to add lines at its end.
#include "session/append_text.h"

int AppendOrCreateText(DosFile& file, const std::string& path) {
  int result = DosAppendText(file, path);
  if (result == DosFileNotFound) result = DosCreateText(file, path);
  return result;
}
