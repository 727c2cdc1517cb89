// The test programs' precompiled headers are built with this unit's flags (tests/CMakeLists.txt);
// it has no code of its own.
