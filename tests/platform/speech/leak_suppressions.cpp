// The recogniser library keeps a few hundred bytes of global tables for the
// life of the process (nothing of ours is on those stacks); the leak checker
// is told so here rather than for the whole project.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsphinxbase\nleak:libpocketsphinx\n";
}
