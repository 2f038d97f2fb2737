// The precompiled header needs a file to be compiled with; it holds nothing else.
