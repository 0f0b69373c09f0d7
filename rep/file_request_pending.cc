// Placeholder until offline file requests are built.
#include "rep/file_request.h"

void FileRequest(const std::string&) {}
