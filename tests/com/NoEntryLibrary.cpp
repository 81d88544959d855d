// A shared library that serves no class: it lacks every server entry point.
extern "C" int noEntryLibraryMarker() { return 1; }
