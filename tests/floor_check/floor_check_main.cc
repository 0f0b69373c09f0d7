// The program of a floor check: the floor's whole library is linked in with
// the floors below it; linking is the check, running it does nothing.
int main() { return 0; }
