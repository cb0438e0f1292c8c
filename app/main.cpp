// Wired up once the Linux backends exist.
int main() { return 0; }
