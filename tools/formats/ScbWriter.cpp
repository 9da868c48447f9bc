#include "ScbWriter.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void Print(Bytes& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Print(Bytes& out, const char* format, ...) {
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        AppendText(out, text);
    }
    va_end(again);
}

void PrintVariable(Bytes& out, const ScbVariable& variable) {
    Print(out, "type %d , name %s , address %d\n", variable.kind, variable.name.c_str(), variable.address);
}

}  // namespace

Bytes ScbWriter::Build() const {
    Bytes out;
    Print(out, "version %2.2f, debug %d\n", static_cast<double>(version), debug ? 1 : 0);
    Print(out, "nbOfClasses %d\n", static_cast<int>(classes.size()));
    for (const ScbClass& information : classes) {
        if (!information.fileName.empty()) Print(out, "fileName %s , ", information.fileName.c_str());
        Print(out, "className %s\nnbOfVariables %d, sizeOfVariables %d\n", information.className.c_str(),
              static_cast<int>(information.members.size()), information.sizeOfVariables);
        if (debug)
            for (const ScbVariable& member : information.members) PrintVariable(out, member);
        Print(out, "nbOfFunctions %d\n", static_cast<int>(information.functions.size()));
        for (const ScbFunction& function : information.functions) {
            Print(out, "functionName %s , address %d, ", function.name.c_str(), function.address);
            Print(out, "nbOfParams %d, sizeOfRetVal %d, sizeOfParams %d\nfunctionParameters\n", function.nbOfParams,
                  function.sizeOfRetVal, function.sizeOfParams);
            if (debug) {
                for (const ScbParameter& parameter : function.parameters) {
                    Print(out, "%d", parameter.kind);
                    if (parameter.kind != 4) Print(out, " %s", parameter.name.c_str());
                    Print(out, "\n");
                }
            }
            Print(out, "\n sizeOfVolatile %d, sizeOfTempor %d\n", function.sizeOfVolatile, function.sizeOfTempor);
            if (debug) {
                Print(out, "nbOfVariables %d\n", static_cast<int>(function.variables.size()));
                for (const ScbVariable& variable : function.variables) PrintVariable(out, variable);
            }
        }
        Print(out, "nbOfQuads %d\n", static_cast<int>(information.quads.size()));
        int index = 0;
        for (const ScbQuad& quad : information.quads) {
            if (debug) {
                Print(out, "%d :", index);
                AppendText(out, quad.text);
                out.push_back('~');
                AppendU32(out, static_cast<uint32_t>(quad.line));
            }
            out.push_back(quad.operation);
            AppendU32(out, quad.first);
            AppendU32(out, quad.second);
            out.push_back('~');
            ++index;
        }
    }
    return out;
}

bool ScbWriter::WriteTo(const std::string& path, std::string* error) const {
    return WriteFileBytes(path, Build(), error);
}
