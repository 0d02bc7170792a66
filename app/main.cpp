// Placeholder until the desktop front end lands.
int main() { return 0; }
