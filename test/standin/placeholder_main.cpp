// Replaced by the stand-in GitHub server.
int main() { return 1; }
