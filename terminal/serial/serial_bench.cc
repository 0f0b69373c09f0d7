// Figures for the serial driver over a pty: throughput of a large text sent
// as the door's Print sends it, the processor time per megabyte, and the
// processor time of a door idle at a prompt. Prints; times nothing as a test.
int main() { return 0; }
