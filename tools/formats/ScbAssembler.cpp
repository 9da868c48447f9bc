#include "ScbAssembler.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

enum class Shape {
    None,         // no operand
    A,            // operand
    Sizes,        // two plain 16-bit numbers
    Target,       // target in the first slot
    ANumber,      // operand, number in the second slot
    NumberA,      // number in the second slot, then operand
    ATarget,      // operand, target in the second slot
    AInt,         // operand, integer constant
    AFloat,       // operand, float constant
    AB,           // two operands
    ABC,          // three operands
    Native,       // native index in the first slot
    Raw,          // operation and both slots
};

struct Mnemonic {
    const char* name;
    int operation;
    Shape shape;
    const char* text;  // the assembly text's word for it
};

const Mnemonic kMnemonics[] = {
    {"empty", 0, Shape::None, ""},
    {"nop", 1, Shape::None, "NOP"},
    {"param", 2, Shape::A, "PARAM"},
    {"begin", 3, Shape::Sizes, ""},
    {"endfunction", 4, Shape::None, ""},
    {"call", 5, Shape::Target, "CALL"},
    {"return", 6, Shape::None, "RETURN"},
    {"retval", 7, Shape::A, "RETURN"},
    {"getparam", 8, Shape::ANumber, "GETPARAM"},
    {"setparam", 9, Shape::NumberA, "SETPARAM"},
    {"getreturn", 10, Shape::A, "GETRETURN"},
    {"nativeparam", 11, Shape::A, "NATIVEPARAM"},
    {"nativecall", 12, Shape::Native, "NATIVECALL"},
    {"nativegetreturn", 13, Shape::A, "NATIVEGETRETURN"},
    {"goto", 14, Shape::Target, "GOTO"},
    {"ifnz", 15, Shape::ATarget, " != 0"},
    {"ifz", 16, Shape::ATarget, " == 0"},
    {"mov", 17, Shape::AB, " := "},
    {"movf", 18, Shape::AB, " :=F "},
    {"seti", 19, Shape::AInt, " :=I "},
    {"setf", 20, Shape::AFloat, " :=F "},
    {"neg", 21, Shape::AB, " :=I -"},
    {"negf", 22, Shape::AB, " :=F -"},
    {"ftoi", 23, Shape::AB, " := (INT) "},
    {"itof", 24, Shape::AB, " := (DFLOAT) "},
    {"add", 25, Shape::ABC, "+I"},
    {"sub", 26, Shape::ABC, "-I"},
    {"mul", 27, Shape::ABC, "*I"},
    {"div", 28, Shape::ABC, "/I"},
    {"fadd", 29, Shape::ABC, "+F"},
    {"fsub", 30, Shape::ABC, "-F"},
    {"fmul", 31, Shape::ABC, "*F"},
    {"fdiv", 32, Shape::ABC, "/F"},
    {"le", 33, Shape::ABC, "<=I"},
    {"lt", 34, Shape::ABC, "<I"},
    {"ge", 35, Shape::ABC, ">=I"},
    {"gt", 36, Shape::ABC, ">I"},
    {"ne", 37, Shape::ABC, "!=I"},
    {"eq", 38, Shape::ABC, "==I"},
    {"fle", 39, Shape::ABC, "<=F"},
    {"flt", 40, Shape::ABC, "<F"},
    {"fge", 41, Shape::ABC, ">=F"},
    {"fgt", 42, Shape::ABC, ">F"},
    {"fne", 43, Shape::ABC, "!=F"},
    {"feq", 44, Shape::ABC, "==F"},
    {"raw", -1, Shape::Raw, "RAW"},
};

const Mnemonic* FindMnemonic(const std::string& name) {
    for (const Mnemonic& mnemonic : kMnemonics)
        if (name == mnemonic.name) return &mnemonic;
    return nullptr;
}

// A quad whose target names a label or function, resolved at class end.
struct Fixup {
    size_t quad;
    bool second;
    std::string name;
    int line;
};

// What the assembly text of a quad needs once its targets are known.
struct Pending {
    const Mnemonic* mnemonic;
    std::vector<std::string> words;  // operands as printed
    std::string function;            // the function a begin quad opens
};

class Assembler {
public:
    Assembler(ScbWriter& writer, std::string* error) : mWriter(writer), mpError(error) {}

    bool Run(const std::string& source) {
        std::istringstream in(source);
        std::string text;
        while (std::getline(in, text)) {
            ++mLine;
            size_t comment = text.find(';');
            if (comment != std::string::npos) text.erase(comment);
            std::vector<std::string> words = Split(text);
            if (words.empty()) continue;
            if (!Line(words)) return false;
        }
        return EndClass();
    }

private:
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word.push_back(c);
            }
        }
        if (!word.empty()) words.push_back(word);
        return words;
    }

    bool Fail(const std::string& problem) {
        if (mpError != nullptr) *mpError = "line " + std::to_string(mLine) + ": " + problem;
        return false;
    }

    bool Line(std::vector<std::string> words) {
        if (words[0].size() > 1 && words[0].back() == ':') {
            if (mClass == nullptr) return Fail("a label outside a class");
            std::string label = words[0].substr(0, words[0].size() - 1);
            if (!mLabels.emplace(label, static_cast<int32_t>(mClass->quads.size())).second)
                return Fail("label " + label + " is defined twice");
            words.erase(words.begin());
            if (words.empty()) return true;
        }
        if (words[0][0] == '.') return Directive(words);
        return Instruction(words);
    }

    bool Number(const std::string& word, int64_t low, int64_t high, int64_t& value) {
        errno = 0;
        char* end = nullptr;
        long long parsed = std::strtoll(word.c_str(), &end, 0);
        if (word.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high)
            return Fail("\"" + word + "\" is not a number from " + std::to_string(low) + " to " + std::to_string(high));
        value = parsed;
        return true;
    }

    bool Int32(const std::string& word, int32_t& value) {
        int64_t parsed;
        if (!Number(word, INT32_MIN, INT32_MAX, parsed)) return false;
        value = static_cast<int32_t>(parsed);
        return true;
    }

    bool Kind(const std::string& word, int32_t& kind) {
        static const std::map<std::string, int32_t> names = {
            {"bool", 1}, {"int", 2}, {"float", 3}, {"void", 4}, {"native", 7}};
        auto it = names.find(word);
        if (it != names.end()) {
            kind = it->second;
            return true;
        }
        return Int32(word, kind);
    }

    bool Name(const std::string& word) {
        if (word.find('~') != std::string::npos) return Fail("a name may not hold \"~\"");
        return true;
    }

    // Reads "key value" pairs after a directive's name.
    bool Options(const std::vector<std::string>& words, size_t from, std::map<std::string, std::string>& options) {
        for (size_t i = from; i < words.size(); i += 2) {
            if (i + 1 >= words.size()) return Fail("\"" + words[i] + "\" has no value");
            options[words[i]] = words[i + 1];
        }
        return true;
    }

    bool Directive(const std::vector<std::string>& words) {
        const std::string& name = words[0];
        if (name == ".version") {
            if (words.size() != 2) return Fail(".version takes one number");
            char* end = nullptr;
            mWriter.version = std::strtof(words[1].c_str(), &end);
            if (*end != '\0') return Fail("\"" + words[1] + "\" is not a version number");
            return true;
        }
        if (name == ".debug") {
            mWriter.debug = true;
            return true;
        }
        if (name == ".class") {
            if (!EndClass()) return false;
            if (words.size() < 2) return Fail(".class needs a name");
            if (!Name(words[1])) return false;
            mWriter.classes.emplace_back();
            mClass = &mWriter.classes.back();
            mClass->className = words[1];
            std::map<std::string, std::string> options;
            if (!Options(words, 2, options)) return false;
            for (auto& [key, value] : options) {
                if (key == "size") {
                    if (!Int32(value, mClass->sizeOfVariables)) return false;
                } else if (key == "file") {
                    mClass->fileName = value;
                } else {
                    return Fail("unknown class option \"" + key + "\"");
                }
            }
            return true;
        }
        if (mClass == nullptr) return Fail(name + " outside a class");
        if (name == ".member" || name == ".local") {
            ScbVariable variable;
            if (words.size() != 4) return Fail(name + " takes a kind, a name and an address");
            if (!Kind(words[1], variable.kind) || !Name(words[2]) || !Int32(words[3], variable.address)) return false;
            variable.name = words[2];
            if (name == ".member") {
                mClass->members.push_back(variable);
            } else {
                if (mClass->functions.empty()) return Fail(".local before any .function");
                mClass->functions.back().variables.push_back(variable);
            }
            return true;
        }
        if (name == ".param") {
            if (mClass->functions.empty()) return Fail(".param before any .function");
            ScbParameter parameter;
            if (words.size() < 2 || !Kind(words[1], parameter.kind)) return Fail(".param takes a kind and a name");
            if (parameter.kind != 4) {
                if (words.size() != 3) return Fail(".param takes a kind and a name");
                if (!Name(words[2])) return false;
                parameter.name = words[2];
            }
            mClass->functions.back().parameters.push_back(parameter);
            return true;
        }
        if (name == ".function") {
            if (words.size() < 2) return Fail(".function needs a name");
            if (!Name(words[1])) return false;
            ScbFunction function;
            function.name = words[1];
            function.address = static_cast<int32_t>(mClass->quads.size());
            std::map<std::string, std::string> options;
            if (!Options(words, 2, options)) return false;
            bool sizeGiven = false;
            for (auto& [key, value] : options) {
                int32_t* target = key == "params"      ? &function.nbOfParams
                                  : key == "retval"    ? &function.sizeOfRetVal
                                  : key == "paramsize" ? &function.sizeOfParams
                                  : key == "volatile"  ? &function.sizeOfVolatile
                                  : key == "temp"      ? &function.sizeOfTempor
                                  : key == "address"   ? &function.address
                                                       : nullptr;
                if (target == nullptr) return Fail("unknown function option \"" + key + "\"");
                if (!Int32(value, *target)) return false;
                sizeGiven = sizeGiven || key == "paramsize";
            }
            if (!sizeGiven) function.sizeOfParams = 4 * function.nbOfParams;
            mClass->functions.push_back(function);
            mFunction = function.name;
            return true;
        }
        if (name == ".line") {
            if (words.size() != 2) return Fail(".line takes one number");
            return Int32(words[1], mSourceLine);
        }
        return Fail("unknown directive " + name);
    }

    bool Operand(const std::string& word, uint32_t& operand, std::string& printed) {
        if (word.size() >= 2 && word[0] == '#') {
            int64_t value;
            if (!Number(word.substr(1), 0, 65535, value)) return false;
            operand = static_cast<uint32_t>(value);
            printed = word.substr(1);
            return true;
        }
        static const std::string areas = "GHST";
        size_t area = word.empty() ? std::string::npos : areas.find(word[0]);
        if (area == std::string::npos || word.size() < 2)
            return Fail("\"" + word + "\" is not an operand (G, H, S or T and an offset, or #N)");
        int64_t offset;
        if (!Number(word.substr(1), 0, 16383, offset)) return false;
        operand = static_cast<uint32_t>(area << 14 | static_cast<size_t>(offset));
        printed = std::string(1, word[0]) + "@" + word.substr(1);
        return true;
    }

    // A target is a quad index now, or a name resolved at the class's end.
    bool Target(const std::string& word, uint32_t& slot, bool second) {
        char first = word.empty() ? '\0' : word[0];
        if ((first >= '0' && first <= '9') || first == '-') {
            int32_t value;
            if (!Int32(word, value)) return false;
            slot = static_cast<uint32_t>(value);
            return true;
        }
        mFixups.push_back({mClass->quads.size(), second, word, mLine});
        return true;
    }

    bool Instruction(const std::vector<std::string>& words) {
        if (mClass == nullptr) return Fail("an instruction outside a class");
        const Mnemonic* mnemonic = FindMnemonic(words[0]);
        if (mnemonic == nullptr) return Fail("unknown instruction \"" + words[0] + "\"");
        static const std::map<Shape, size_t> counts = {
            {Shape::None, 0},   {Shape::A, 1},      {Shape::Sizes, 2},  {Shape::Target, 1}, {Shape::ANumber, 2},
            {Shape::NumberA, 2}, {Shape::ATarget, 2}, {Shape::AInt, 2},  {Shape::AFloat, 2}, {Shape::AB, 2},
            {Shape::ABC, 3},    {Shape::Native, 1}, {Shape::Raw, 3}};
        if (words.size() - 1 != counts.at(mnemonic->shape))
            return Fail(words[0] + " takes " + std::to_string(counts.at(mnemonic->shape)) + " operands");

        ScbQuad quad;
        quad.operation = static_cast<uint8_t>(mnemonic->operation);
        quad.line = mSourceLine;
        Pending pending{mnemonic, {}, mFunction};
        std::vector<std::string>& printed = pending.words;
        printed.resize(3);
        uint32_t a = 0, b = 0, c = 0;
        int32_t number = 0;
        switch (mnemonic->shape) {
            case Shape::None: break;
            case Shape::A:
                if (!Operand(words[1], a, printed[0])) return false;
                quad.first = a;
                break;
            case Shape::Sizes: {
                int64_t volatileSize, temporarySize;
                if (!Number(words[1], 0, 65535, volatileSize) || !Number(words[2], 0, 65535, temporarySize))
                    return false;
                quad.first = static_cast<uint32_t>(volatileSize) | static_cast<uint32_t>(temporarySize) << 16;
                printed[0] = words[1];
                printed[1] = words[2];
                break;
            }
            case Shape::Target:
                if (!Target(words[1], quad.first, false)) return false;
                printed[0] = words[1];
                break;
            case Shape::ANumber:
                if (!Operand(words[1], a, printed[0]) || !Int32(words[2], number)) return false;
                quad.first = a;
                quad.second = static_cast<uint32_t>(number);
                printed[1] = words[2];
                break;
            case Shape::NumberA:
                if (!Int32(words[1], number) || !Operand(words[2], a, printed[1])) return false;
                quad.first = a;
                quad.second = static_cast<uint32_t>(number);
                printed[0] = words[1];
                break;
            case Shape::ATarget:
                if (!Operand(words[1], a, printed[0]) || !Target(words[2], quad.second, true)) return false;
                quad.first = a;
                printed[1] = words[2];
                break;
            case Shape::AInt: {
                int64_t value;
                if (!Operand(words[1], a, printed[0]) || !Number(words[2], INT32_MIN, UINT32_MAX, value)) return false;
                quad.first = a;
                quad.second = static_cast<uint32_t>(value);
                printed[1] = std::to_string(static_cast<int32_t>(quad.second));
                break;
            }
            case Shape::AFloat: {
                if (!Operand(words[1], a, printed[0])) return false;
                char* end = nullptr;
                float value = std::strtof(words[2].c_str(), &end);
                if (words[2].empty() || *end != '\0') return Fail("\"" + words[2] + "\" is not a float");
                uint32_t bits;
                static_assert(sizeof bits == sizeof value);
                __builtin_memcpy(&bits, &value, 4);
                quad.first = a;
                quad.second = bits;
                char text[64];
                std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
                printed[1] = text;
                break;
            }
            case Shape::AB:
                if (!Operand(words[1], a, printed[0]) || !Operand(words[2], b, printed[1])) return false;
                quad.first = a | b << 16;
                break;
            case Shape::ABC:
                if (!Operand(words[1], a, printed[0]) || !Operand(words[2], b, printed[1]) ||
                    !Operand(words[3], c, printed[2]))
                    return false;
                quad.first = a | b << 16;
                quad.second = c;
                break;
            case Shape::Native:
                if (!Int32(words[1], number)) return false;
                quad.first = static_cast<uint32_t>(number);
                printed[0] = words[1];
                break;
            case Shape::Raw: {
                int64_t operation, first, second;
                if (!Number(words[1], 0, 255, operation) || !Number(words[2], INT32_MIN, UINT32_MAX, first) ||
                    !Number(words[3], INT32_MIN, UINT32_MAX, second))
                    return false;
                quad.operation = static_cast<uint8_t>(operation);
                quad.first = static_cast<uint32_t>(first);
                quad.second = static_cast<uint32_t>(second);
                break;
            }
        }
        mClass->quads.push_back(quad);
        mPending.push_back(pending);
        return true;
    }

    // Resolves the class's named targets and writes its assembly texts.
    bool EndClass() {
        if (mClass == nullptr) return true;
        for (const Fixup& fixup : mFixups) {
            int32_t address = -1;
            auto label = mLabels.find(fixup.name);
            if (label != mLabels.end()) {
                address = label->second;
            } else {
                for (const ScbFunction& function : mClass->functions)
                    if (function.name == fixup.name) address = function.address;
            }
            if (address < 0) {
                mLine = fixup.line;
                return Fail("\"" + fixup.name + "\" is no label or function of class " + mClass->className);
            }
            ScbQuad& quad = mClass->quads[fixup.quad];
            (fixup.second ? quad.second : quad.first) = static_cast<uint32_t>(address);
            Pending& pending = mPending[fixup.quad];
            if (pending.mnemonic->operation == 14 || pending.mnemonic->operation == 15 ||
                pending.mnemonic->operation == 16)
                pending.words[fixup.second ? 1 : 0] = std::to_string(address);
        }
        for (size_t i = 0; i < mPending.size(); ++i) mClass->quads[i].text = Text(mPending[i]);
        mFixups.clear();
        mLabels.clear();
        mPending.clear();
        mFunction.clear();
        mClass = nullptr;
        return true;
    }

    // The assembly text as the script compiler writes it.
    static std::string Text(const Pending& pending) {
        const std::vector<std::string>& w = pending.words;
        const int operation = pending.mnemonic->operation;
        const std::string word = pending.mnemonic->text;
        switch (operation) {
            case 0:
            case 4: return "";
            case 1:
            case 6: return "\t" + word + " ";
            case 2:
            case 5:
            case 7:
            case 11:
            case 12:
            case 14: return "\t" + word + " " + w[0];
            case 3: return "\t" + pending.function + ": slSizeOfVolatile " + w[0] + ", slSizeOfTemporary " + w[1];
            case 8: return "\t" + w[0] + " := GETPARAM " + w[1];
            case 9: return "\tSETPARAM " + w[0] + " := " + w[1];
            case 10: return "\t" + w[0] + " := GETRETURN";
            case 13: return "\t" + w[0] + " := NATIVEGETRETURN ";
            case 15:
            case 16: return "\tIF ( " + w[0] + word + " ) THEN GOTO " + w[1];
            default: break;
        }
        if (operation >= 17 && operation <= 24) return "\t" + w[0] + word + w[1];
        if (operation >= 25 && operation <= 44) {
            const char* assign = (operation >= 29 && operation <= 32) || operation >= 39 ? " :=F " : " :=I ";
            return "\t" + w[0] + assign + w[1] + " " + word + " " + w[2];
        }
        return "\tRAW";
    }

    ScbWriter& mWriter;
    std::string* mpError;
    int mLine = 0;
    int32_t mSourceLine = 0;
    ScbClass* mClass = nullptr;
    std::string mFunction;
    std::map<std::string, int32_t> mLabels;
    std::vector<Fixup> mFixups;
    std::vector<Pending> mPending;
};

}  // namespace

bool ScbAssembler::Assemble(const std::string& source, ScbWriter& writer, std::string* error) {
    Assembler assembler(writer, error);
    return assembler.Run(source);
}
