/*
 * Reads one function record of a compiled script: its name and address, its parameter sizes, its
 * area sizes and, in debug files, its parameters and variables. Each read starts where the one
 * before it stopped, so the steps must keep the file's order. The first read that fails ends the
 * record with false.
 */
#include "script/FunctionInformations.h"

#include "script/SCSerialize.h"

bool FunctionInformations::Serialize(SCSerialize& reader, bool debug) {
    if (!reader.Scan("a function line", 2, "functionName %s , address %d, ", &mstrName, &mlAddress)) return false;
    if (!reader.Scan("a function's parameter sizes", 2, "nbOfParams %d, sizeOfRetVal %d, ", &mlNbOfParams,
                     &mlSizeOfRetVal) ||
        !reader.ScanNumber("sizeOfParams", "sizeOfParams %s\nfunctionParameters\n", mlSizeOfParams))
        return false;
    if (debug) {
        // The list grows one read at a time, so a wrong count ends at the
        // first line that is missing instead of allocating for it.
        for (int32_t i = 0; i < mlNbOfParams; ++i) {
            FunctionParameters parameter;
            if (!parameter.Serialize(reader)) return false;
            mlistParameters.InsertLast(parameter);
        }
    }
    if (!reader.Scan("a function's area sizes", 1, "\n sizeOfVolatile %d, ", &mlSizeOfVolatile) ||
        !reader.ScanNumber("sizeOfTempor", "sizeOfTempor %s\n", mlSizeOfTempor))
        return false;
    // The limits are tested here because "%d" in Scan also accepts a negative sizeOfVolatile,
    // while ScanNumber takes digits alone and so bars one in sizeOfTempor.
    if (!reader.CheckAreaSize(mlSizeOfVolatile, "sizeOfVolatile") ||
        !reader.CheckAreaSize(mlSizeOfTempor, "sizeOfTempor"))
        return false;
    if (debug) {
        int32_t count = 0;
        if (!reader.ScanNumber("a function's variable count", "nbOfVariables %s\n", count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            VariableInsideFunction variable;
            if (!variable.Serialize(reader)) return false;
            mlistVariables.InsertLast(variable);
        }
    }
    return true;
}
