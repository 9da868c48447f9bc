// scbasm: assembles a compiled script (".scb") from assembly text.
//   scbasm IN.txt OUT.scb      (".debug" in the text selects the debug form)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ScbAssembler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scbasm IN.txt OUT.scb\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scbasm: cannot open %s\n", argv[1]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    ScbWriter writer;
    std::string error;
    if (!ScbAssembler::Assemble(source.str(), writer, &error)) {
        std::fprintf(stderr, "scbasm: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writer.WriteTo(argv[2], &error)) {
        std::fprintf(stderr, "scbasm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
