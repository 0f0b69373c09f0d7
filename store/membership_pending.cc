// Placeholders until joining and leaving are built.
#include "store/membership.h"

std::string JoinMessage(int, int) { return ""; }
void Join(int) {}
void Unjoin(int) {}
