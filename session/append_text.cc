// Opening a shared text file to add lines at its end.
#include "session/append_text.h"

int AppendOrCreateText(DosFile& file, const std::string& path) {
  int result = DosAppendText(file, path);
  if (result != DosFileNotFound) return result;
  // Made empty and whole: of doors making it at once, none empties the
  // lines another has just added.
  result = DosMakeWholeFile(path, "", 0);
  if (result != DosOk && result != DosFileExists) return result;
  return DosAppendText(file, path);
}
