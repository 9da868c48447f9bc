// scbasm: assembles a compiled script (".scb") from assembly text.
//   scbasm IN.txt [MORE.txt...] OUT.scb
//                              (".debug" in the text selects the debug form;
//                              more texts add their classes to the first's)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ScbAssembler.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scbasm IN.txt [MORE.txt...] OUT.scb\n");
        return 2;
    }
    std::stringstream source;
    for (int i = 1; i + 1 < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "scbasm: cannot open %s\n", argv[i]);
            return 1;
        }
        source << in.rdbuf() << "\n";
    }
    ScbWriter writer;
    std::string error;
    if (!ScbAssembler::Assemble(source.str(), writer, &error)) {
        std::fprintf(stderr, "scbasm: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writer.WriteTo(argv[argc - 1], &error)) {
        std::fprintf(stderr, "scbasm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
