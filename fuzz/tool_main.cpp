// A tool as a fuzz target's program: its main, renamed when its source was compiled.
int xryl_fuzz_tool_main(int argc, char** argv);

int xryl_fuzz_program_main(int argc, char** argv) { return xryl_fuzz_tool_main(argc, argv); }
