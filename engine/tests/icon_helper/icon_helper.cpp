// A program that only carries an icon resource: 32 × 32, its left half opaque red, its right
// half transparent. The icon tests read it.
int main() { return 0; }
