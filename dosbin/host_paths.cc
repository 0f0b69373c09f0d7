// Host paths for the stand-ins.
#include "dosbin/host_paths.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/dos/dos.h"

// Resolves DOS names to absolute host paths through the drive map, joining a relative result to
// the working directory, which is read afresh each time.
std::string CurrentFolder() {
  char* here = getcwd(nullptr, 0);
  std::string folder = here != nullptr ? here : ".";
  free(here);
  return folder;
}

std::string AbsoluteHostPath(const std::string& dosPath) {
  std::string host;
  if (DosToHostPath(dosPath, host) != DosOk) return "";
  return !host.empty() && host[0] == '/' ? host : CurrentFolder() + "/" + host;
}
