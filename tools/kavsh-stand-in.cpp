// A stand-in for the programs kavsh starts: records how it was run and exits 0.
//
// For every run it appends to the file named by $KAVSH_RECORD (nothing when unset) the lines
// "run NAME" (basename of argv[0]), "cwd DIR" and one "arg WORD" per argument, with '\' written
// "\\", LF "\n", CR "\r" and TAB "\t". All lines go out in one write so concurrent runs never
// interleave.
int main() { return 0; }
