// The program of a link check: it is linked with every object of one folder
// library and only with the libraries that one links, so a call from that
// folder into a folder above it leaves an undefined symbol and the link
// fails.
int main() { return 0; }
